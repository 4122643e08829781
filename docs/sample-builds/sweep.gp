set datafile missing '?'
set terminal pngcairo size 1704,1372 font ',10' noenhanced
set output 'sweep.png'
set multiplot
set logscale x 2
set xrange [0.7692307692307692:5.2]
set xtics (1, 2, 4)
set xlabel 'threads'
set grid
unset key
set logscale y
set lmargin at screen 0.0469
set rmargin at screen 0.4883
set tmargin at screen 0.9708
set bmargin at screen 0.6647
set yrange [0.00132899:213.966]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 2 dt 1 pt 7 notitle, 'sweep.dat' index 6 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 6 using 6:2 with linespoints lc 3 dt 1 pt 7 notitle, 'sweep.dat' index 7 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 7 using 6:2 with linespoints lc 4 dt 1 pt 7 notitle, 'sweep.dat' index 8 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 8 using 6:2 with linespoints lc 3 dt 2 pt 7 notitle, 'sweep.dat' index 9 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 9 using 6:2 with linespoints lc 4 dt 2 pt 7 notitle, 'sweep.dat' index 10 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 10 using 6:2 with linespoints lc 2 dt 1 pt 9 notitle, 'sweep.dat' index 11 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 11 using 6:2 with linespoints lc 3 dt 1 pt 9 notitle, 'sweep.dat' index 12 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 12 using 6:2 with linespoints lc 4 dt 1 pt 9 notitle, 'sweep.dat' index 13 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 13 using 6:2 with linespoints lc 3 dt 2 pt 9 notitle, 'sweep.dat' index 14 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 14 using 6:2 with linespoints lc 4 dt 2 pt 9 notitle, 'sweep.dat' index 15 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 15 using 6:2 with linespoints lc 2 dt 1 pt 13 notitle, 'sweep.dat' index 16 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 16 using 6:2 with linespoints lc 3 dt 1 pt 13 notitle, 'sweep.dat' index 17 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 17 using 6:2 with linespoints lc 4 dt 1 pt 13 notitle, 'sweep.dat' index 18 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 18 using 6:2 with linespoints lc 3 dt 2 pt 13 notitle, 'sweep.dat' index 19 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 19 using 6:2 with linespoints lc 4 dt 2 pt 13 notitle
set lmargin at screen 0.5469
set rmargin at screen 0.9883
set tmargin at screen 0.9708
set bmargin at screen 0.6647
set yrange [0.00495883:5.91384]
set title 'Speed-up against one thread (medians)'
set ylabel 'speed-up'
set key top left Left reverse
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 2 dt 1 pt 7 notitle, 'sweep.dat' index 6 using 6:3 with linespoints lc 3 dt 1 pt 7 notitle, 'sweep.dat' index 7 using 6:3 with linespoints lc 4 dt 1 pt 7 notitle, 'sweep.dat' index 8 using 6:3 with linespoints lc 3 dt 2 pt 7 notitle, 'sweep.dat' index 9 using 6:3 with linespoints lc 4 dt 2 pt 7 notitle, 'sweep.dat' index 10 using 6:3 with linespoints lc 2 dt 1 pt 9 notitle, 'sweep.dat' index 11 using 6:3 with linespoints lc 3 dt 1 pt 9 notitle, 'sweep.dat' index 12 using 6:3 with linespoints lc 4 dt 1 pt 9 notitle, 'sweep.dat' index 13 using 6:3 with linespoints lc 3 dt 2 pt 9 notitle, 'sweep.dat' index 14 using 6:3 with linespoints lc 4 dt 2 pt 9 notitle, 'sweep.dat' index 15 using 6:3 with linespoints lc 2 dt 1 pt 13 notitle, 'sweep.dat' index 16 using 6:3 with linespoints lc 3 dt 1 pt 13 notitle, 'sweep.dat' index 17 using 6:3 with linespoints lc 4 dt 1 pt 13 notitle, 'sweep.dat' index 18 using 6:3 with linespoints lc 3 dt 2 pt 13 notitle, 'sweep.dat' index 19 using 6:3 with linespoints lc 4 dt 2 pt 13 notitle
unset key
unset logscale
unset title
unset grid
unset border
unset tics
unset xlabel
unset ylabel
set xrange [0:1]
set yrange [0:1]
set lmargin at screen 0.0000
set rmargin at screen 1.0000
set tmargin at screen 0.6173
set bmargin at screen 0.5481
set key at screen 0.0117,0.6173 left top vertical Left reverse maxrows 5 samplen 4 spacing 1.1
plot NaN with linespoints lc 2 dt 1 pt 5 title 'Version2, bundled, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 1 pt 5 title 'Version3, bundled, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 1 pt 5 title 'Version4, bundled, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 2 pt 5 title 'Version3, large, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 2 pt 5 title 'Version4, large, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 2 dt 1 pt 7 title 'Version2, bundled, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 1 pt 7 title 'Version3, bundled, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 1 pt 7 title 'Version4, bundled, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 2 pt 7 title 'Version3, large, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 2 pt 7 title 'Version4, large, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 2 dt 1 pt 9 title 'Version2, bundled, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 1 pt 9 title 'Version3, bundled, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 1 pt 9 title 'Version4, bundled, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 2 pt 9 title 'Version3, large, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 2 pt 9 title 'Version4, large, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 2 dt 1 pt 13 title 'Version2, bundled, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 1 pt 13 title 'Version3, bundled, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 1 pt 13 title 'Version4, bundled, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 2 pt 13 title 'Version3, large, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 2 pt 13 title 'Version4, large, clang OMP_WAIT_POLICY=passive'
set border
set ytics
set grid ytics
set lmargin at screen 0.0469
set rmargin at screen 0.9883
set tmargin at screen 0.5044
set bmargin at screen 0.2857
set title 'Where the time goes: the model''s terms stacked (left) beside the measured median (right), as shares of the larger'
set style fill solid 0.8 border -1
set xrange [-0.6:59.6]
set yrange [0:100]
set ylabel '%'
set xtics ('V2 1 thread, bundled, gcc OMP_WAIT_POLICY=active' 0, 'V2 1 thread, bundled, gcc OMP_WAIT_POLICY=passive' 1, 'V2 1 thread, bundled, clang OMP_WAIT_POLICY=active' 2, 'V2 1 thread, bundled, clang OMP_WAIT_POLICY=passive' 3, 'V2 2 threads, bundled, gcc OMP_WAIT_POLICY=active' 4, 'V2 2 threads, bundled, gcc OMP_WAIT_POLICY=passive' 5, 'V2 2 threads, bundled, clang OMP_WAIT_POLICY=active' 6, 'V2 2 threads, bundled, clang OMP_WAIT_POLICY=passive' 7, 'V2 4 threads, bundled, gcc OMP_WAIT_POLICY=active' 8, 'V2 4 threads, bundled, gcc OMP_WAIT_POLICY=passive' 9, 'V2 4 threads, bundled, clang OMP_WAIT_POLICY=active' 10, 'V2 4 threads, bundled, clang OMP_WAIT_POLICY=passive' 11, 'V3 1 thread, bundled, gcc OMP_WAIT_POLICY=active' 12, 'V3 1 thread, bundled, gcc OMP_WAIT_POLICY=passive' 13, 'V3 1 thread, bundled, clang OMP_WAIT_POLICY=active' 14, 'V3 1 thread, bundled, clang OMP_WAIT_POLICY=passive' 15, 'V3 2 threads, bundled, gcc OMP_WAIT_POLICY=active' 16, 'V3 2 threads, bundled, gcc OMP_WAIT_POLICY=passive' 17, 'V3 2 threads, bundled, clang OMP_WAIT_POLICY=active' 18, 'V3 2 threads, bundled, clang OMP_WAIT_POLICY=passive' 19, 'V3 4 threads, bundled, gcc OMP_WAIT_POLICY=active' 20, 'V3 4 threads, bundled, gcc OMP_WAIT_POLICY=passive' 21, 'V3 4 threads, bundled, clang OMP_WAIT_POLICY=active' 22, 'V3 4 threads, bundled, clang OMP_WAIT_POLICY=passive' 23, 'V4 1 thread, bundled, gcc OMP_WAIT_POLICY=active' 24, 'V4 1 thread, bundled, gcc OMP_WAIT_POLICY=passive' 25, 'V4 1 thread, bundled, clang OMP_WAIT_POLICY=active' 26, 'V4 1 thread, bundled, clang OMP_WAIT_POLICY=passive' 27, 'V4 2 threads, bundled, gcc OMP_WAIT_POLICY=active' 28, 'V4 2 threads, bundled, gcc OMP_WAIT_POLICY=passive' 29, 'V4 2 threads, bundled, clang OMP_WAIT_POLICY=active' 30, 'V4 2 threads, bundled, clang OMP_WAIT_POLICY=passive' 31, 'V4 4 threads, bundled, gcc OMP_WAIT_POLICY=active' 32, 'V4 4 threads, bundled, gcc OMP_WAIT_POLICY=passive' 33, 'V4 4 threads, bundled, clang OMP_WAIT_POLICY=active' 34, 'V4 4 threads, bundled, clang OMP_WAIT_POLICY=passive' 35, 'V3 1 thread, large, gcc OMP_WAIT_POLICY=active' 36, 'V3 1 thread, large, gcc OMP_WAIT_POLICY=passive' 37, 'V3 1 thread, large, clang OMP_WAIT_POLICY=active' 38, 'V3 1 thread, large, clang OMP_WAIT_POLICY=passive' 39, 'V3 2 threads, large, gcc OMP_WAIT_POLICY=active' 40, 'V3 2 threads, large, gcc OMP_WAIT_POLICY=passive' 41, 'V3 2 threads, large, clang OMP_WAIT_POLICY=active' 42, 'V3 2 threads, large, clang OMP_WAIT_POLICY=passive' 43, 'V3 4 threads, large, gcc OMP_WAIT_POLICY=active' 44, 'V3 4 threads, large, gcc OMP_WAIT_POLICY=passive' 45, 'V3 4 threads, large, clang OMP_WAIT_POLICY=active' 46, 'V3 4 threads, large, clang OMP_WAIT_POLICY=passive' 47, 'V4 1 thread, large, gcc OMP_WAIT_POLICY=active' 48, 'V4 1 thread, large, gcc OMP_WAIT_POLICY=passive' 49, 'V4 1 thread, large, clang OMP_WAIT_POLICY=active' 50, 'V4 1 thread, large, clang OMP_WAIT_POLICY=passive' 51, 'V4 2 threads, large, gcc OMP_WAIT_POLICY=active' 52, 'V4 2 threads, large, gcc OMP_WAIT_POLICY=passive' 53, 'V4 2 threads, large, clang OMP_WAIT_POLICY=active' 54, 'V4 2 threads, large, clang OMP_WAIT_POLICY=passive' 55, 'V4 4 threads, large, gcc OMP_WAIT_POLICY=active' 56, 'V4 4 threads, large, gcc OMP_WAIT_POLICY=passive' 57, 'V4 4 threads, large, clang OMP_WAIT_POLICY=active' 58, 'V4 4 threads, large, clang OMP_WAIT_POLICY=passive' 59) rotate by 90 right font ',8' nomirror
set key at screen 0.0469,0.0437 left top horizontal maxrows 1 samplen 2
plot 'sweep.dat' index 20 using ($2-0.19):(($3+$4)/2):(0.19):(($4-$3)/2) with boxxyerror fc rgb '#c04040' title 'regions', \
     'sweep.dat' index 20 using ($2-0.19):(($5+$6)/2):(0.19):(($6-$5)/2) with boxxyerror fc rgb '#e0a030' title 'serial parts', \
     'sweep.dat' index 20 using ($2-0.19):(($7+$8)/2):(0.19):(($8-$7)/2) with boxxyerror fc rgb '#4060c0' title 'work', \
     'sweep.dat' index 20 using ($2-0.19):(($9+$10)/2):(0.19):(($10-$9)/2) with boxxyerror fc rgb '#40a0a0' title 'slowest core', \
     'sweep.dat' index 20 using ($2+0.19):($11/2):(0.19):($11/2) with boxxyerror fc rgb '#909090' title 'measured'
unset multiplot

set terminal svg size 1704,1372 font ',10' noenhanced
set output 'sweep.svg'
set multiplot
set logscale x 2
set xrange [0.7692307692307692:5.2]
set xtics (1, 2, 4)
set xlabel 'threads'
set grid
unset key
set logscale y
set lmargin at screen 0.0469
set rmargin at screen 0.4883
set tmargin at screen 0.9708
set bmargin at screen 0.6647
set yrange [0.00132899:213.966]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 2 dt 1 pt 7 notitle, 'sweep.dat' index 6 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 6 using 6:2 with linespoints lc 3 dt 1 pt 7 notitle, 'sweep.dat' index 7 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 7 using 6:2 with linespoints lc 4 dt 1 pt 7 notitle, 'sweep.dat' index 8 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 8 using 6:2 with linespoints lc 3 dt 2 pt 7 notitle, 'sweep.dat' index 9 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 9 using 6:2 with linespoints lc 4 dt 2 pt 7 notitle, 'sweep.dat' index 10 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 10 using 6:2 with linespoints lc 2 dt 1 pt 9 notitle, 'sweep.dat' index 11 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 11 using 6:2 with linespoints lc 3 dt 1 pt 9 notitle, 'sweep.dat' index 12 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 12 using 6:2 with linespoints lc 4 dt 1 pt 9 notitle, 'sweep.dat' index 13 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 13 using 6:2 with linespoints lc 3 dt 2 pt 9 notitle, 'sweep.dat' index 14 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 14 using 6:2 with linespoints lc 4 dt 2 pt 9 notitle, 'sweep.dat' index 15 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 15 using 6:2 with linespoints lc 2 dt 1 pt 13 notitle, 'sweep.dat' index 16 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 16 using 6:2 with linespoints lc 3 dt 1 pt 13 notitle, 'sweep.dat' index 17 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 17 using 6:2 with linespoints lc 4 dt 1 pt 13 notitle, 'sweep.dat' index 18 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 18 using 6:2 with linespoints lc 3 dt 2 pt 13 notitle, 'sweep.dat' index 19 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 19 using 6:2 with linespoints lc 4 dt 2 pt 13 notitle
set lmargin at screen 0.5469
set rmargin at screen 0.9883
set tmargin at screen 0.9708
set bmargin at screen 0.6647
set yrange [0.00495883:5.91384]
set title 'Speed-up against one thread (medians)'
set ylabel 'speed-up'
set key top left Left reverse
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 2 dt 1 pt 7 notitle, 'sweep.dat' index 6 using 6:3 with linespoints lc 3 dt 1 pt 7 notitle, 'sweep.dat' index 7 using 6:3 with linespoints lc 4 dt 1 pt 7 notitle, 'sweep.dat' index 8 using 6:3 with linespoints lc 3 dt 2 pt 7 notitle, 'sweep.dat' index 9 using 6:3 with linespoints lc 4 dt 2 pt 7 notitle, 'sweep.dat' index 10 using 6:3 with linespoints lc 2 dt 1 pt 9 notitle, 'sweep.dat' index 11 using 6:3 with linespoints lc 3 dt 1 pt 9 notitle, 'sweep.dat' index 12 using 6:3 with linespoints lc 4 dt 1 pt 9 notitle, 'sweep.dat' index 13 using 6:3 with linespoints lc 3 dt 2 pt 9 notitle, 'sweep.dat' index 14 using 6:3 with linespoints lc 4 dt 2 pt 9 notitle, 'sweep.dat' index 15 using 6:3 with linespoints lc 2 dt 1 pt 13 notitle, 'sweep.dat' index 16 using 6:3 with linespoints lc 3 dt 1 pt 13 notitle, 'sweep.dat' index 17 using 6:3 with linespoints lc 4 dt 1 pt 13 notitle, 'sweep.dat' index 18 using 6:3 with linespoints lc 3 dt 2 pt 13 notitle, 'sweep.dat' index 19 using 6:3 with linespoints lc 4 dt 2 pt 13 notitle
unset key
unset logscale
unset title
unset grid
unset border
unset tics
unset xlabel
unset ylabel
set xrange [0:1]
set yrange [0:1]
set lmargin at screen 0.0000
set rmargin at screen 1.0000
set tmargin at screen 0.6173
set bmargin at screen 0.5481
set key at screen 0.0117,0.6173 left top vertical Left reverse maxrows 5 samplen 4 spacing 1.1
plot NaN with linespoints lc 2 dt 1 pt 5 title 'Version2, bundled, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 1 pt 5 title 'Version3, bundled, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 1 pt 5 title 'Version4, bundled, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 2 pt 5 title 'Version3, large, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 2 pt 5 title 'Version4, large, gcc OMP_WAIT_POLICY=active', NaN with linespoints lc 2 dt 1 pt 7 title 'Version2, bundled, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 1 pt 7 title 'Version3, bundled, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 1 pt 7 title 'Version4, bundled, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 2 pt 7 title 'Version3, large, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 2 pt 7 title 'Version4, large, gcc OMP_WAIT_POLICY=passive', NaN with linespoints lc 2 dt 1 pt 9 title 'Version2, bundled, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 1 pt 9 title 'Version3, bundled, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 1 pt 9 title 'Version4, bundled, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 3 dt 2 pt 9 title 'Version3, large, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 4 dt 2 pt 9 title 'Version4, large, clang OMP_WAIT_POLICY=active', NaN with linespoints lc 2 dt 1 pt 13 title 'Version2, bundled, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 1 pt 13 title 'Version3, bundled, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 1 pt 13 title 'Version4, bundled, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 3 dt 2 pt 13 title 'Version3, large, clang OMP_WAIT_POLICY=passive', NaN with linespoints lc 4 dt 2 pt 13 title 'Version4, large, clang OMP_WAIT_POLICY=passive'
set border
set ytics
set grid ytics
set lmargin at screen 0.0469
set rmargin at screen 0.9883
set tmargin at screen 0.5044
set bmargin at screen 0.2857
set title 'Where the time goes: the model''s terms stacked (left) beside the measured median (right), as shares of the larger'
set style fill solid 0.8 border -1
set xrange [-0.6:59.6]
set yrange [0:100]
set ylabel '%'
set xtics ('V2 1 thread, bundled, gcc OMP_WAIT_POLICY=active' 0, 'V2 1 thread, bundled, gcc OMP_WAIT_POLICY=passive' 1, 'V2 1 thread, bundled, clang OMP_WAIT_POLICY=active' 2, 'V2 1 thread, bundled, clang OMP_WAIT_POLICY=passive' 3, 'V2 2 threads, bundled, gcc OMP_WAIT_POLICY=active' 4, 'V2 2 threads, bundled, gcc OMP_WAIT_POLICY=passive' 5, 'V2 2 threads, bundled, clang OMP_WAIT_POLICY=active' 6, 'V2 2 threads, bundled, clang OMP_WAIT_POLICY=passive' 7, 'V2 4 threads, bundled, gcc OMP_WAIT_POLICY=active' 8, 'V2 4 threads, bundled, gcc OMP_WAIT_POLICY=passive' 9, 'V2 4 threads, bundled, clang OMP_WAIT_POLICY=active' 10, 'V2 4 threads, bundled, clang OMP_WAIT_POLICY=passive' 11, 'V3 1 thread, bundled, gcc OMP_WAIT_POLICY=active' 12, 'V3 1 thread, bundled, gcc OMP_WAIT_POLICY=passive' 13, 'V3 1 thread, bundled, clang OMP_WAIT_POLICY=active' 14, 'V3 1 thread, bundled, clang OMP_WAIT_POLICY=passive' 15, 'V3 2 threads, bundled, gcc OMP_WAIT_POLICY=active' 16, 'V3 2 threads, bundled, gcc OMP_WAIT_POLICY=passive' 17, 'V3 2 threads, bundled, clang OMP_WAIT_POLICY=active' 18, 'V3 2 threads, bundled, clang OMP_WAIT_POLICY=passive' 19, 'V3 4 threads, bundled, gcc OMP_WAIT_POLICY=active' 20, 'V3 4 threads, bundled, gcc OMP_WAIT_POLICY=passive' 21, 'V3 4 threads, bundled, clang OMP_WAIT_POLICY=active' 22, 'V3 4 threads, bundled, clang OMP_WAIT_POLICY=passive' 23, 'V4 1 thread, bundled, gcc OMP_WAIT_POLICY=active' 24, 'V4 1 thread, bundled, gcc OMP_WAIT_POLICY=passive' 25, 'V4 1 thread, bundled, clang OMP_WAIT_POLICY=active' 26, 'V4 1 thread, bundled, clang OMP_WAIT_POLICY=passive' 27, 'V4 2 threads, bundled, gcc OMP_WAIT_POLICY=active' 28, 'V4 2 threads, bundled, gcc OMP_WAIT_POLICY=passive' 29, 'V4 2 threads, bundled, clang OMP_WAIT_POLICY=active' 30, 'V4 2 threads, bundled, clang OMP_WAIT_POLICY=passive' 31, 'V4 4 threads, bundled, gcc OMP_WAIT_POLICY=active' 32, 'V4 4 threads, bundled, gcc OMP_WAIT_POLICY=passive' 33, 'V4 4 threads, bundled, clang OMP_WAIT_POLICY=active' 34, 'V4 4 threads, bundled, clang OMP_WAIT_POLICY=passive' 35, 'V3 1 thread, large, gcc OMP_WAIT_POLICY=active' 36, 'V3 1 thread, large, gcc OMP_WAIT_POLICY=passive' 37, 'V3 1 thread, large, clang OMP_WAIT_POLICY=active' 38, 'V3 1 thread, large, clang OMP_WAIT_POLICY=passive' 39, 'V3 2 threads, large, gcc OMP_WAIT_POLICY=active' 40, 'V3 2 threads, large, gcc OMP_WAIT_POLICY=passive' 41, 'V3 2 threads, large, clang OMP_WAIT_POLICY=active' 42, 'V3 2 threads, large, clang OMP_WAIT_POLICY=passive' 43, 'V3 4 threads, large, gcc OMP_WAIT_POLICY=active' 44, 'V3 4 threads, large, gcc OMP_WAIT_POLICY=passive' 45, 'V3 4 threads, large, clang OMP_WAIT_POLICY=active' 46, 'V3 4 threads, large, clang OMP_WAIT_POLICY=passive' 47, 'V4 1 thread, large, gcc OMP_WAIT_POLICY=active' 48, 'V4 1 thread, large, gcc OMP_WAIT_POLICY=passive' 49, 'V4 1 thread, large, clang OMP_WAIT_POLICY=active' 50, 'V4 1 thread, large, clang OMP_WAIT_POLICY=passive' 51, 'V4 2 threads, large, gcc OMP_WAIT_POLICY=active' 52, 'V4 2 threads, large, gcc OMP_WAIT_POLICY=passive' 53, 'V4 2 threads, large, clang OMP_WAIT_POLICY=active' 54, 'V4 2 threads, large, clang OMP_WAIT_POLICY=passive' 55, 'V4 4 threads, large, gcc OMP_WAIT_POLICY=active' 56, 'V4 4 threads, large, gcc OMP_WAIT_POLICY=passive' 57, 'V4 4 threads, large, clang OMP_WAIT_POLICY=active' 58, 'V4 4 threads, large, clang OMP_WAIT_POLICY=passive' 59) rotate by 90 right font ',8' nomirror
set key at screen 0.0469,0.0437 left top horizontal maxrows 1 samplen 2
plot 'sweep.dat' index 20 using ($2-0.19):(($3+$4)/2):(0.19):(($4-$3)/2) with boxxyerror fc rgb '#c04040' title 'regions', \
     'sweep.dat' index 20 using ($2-0.19):(($5+$6)/2):(0.19):(($6-$5)/2) with boxxyerror fc rgb '#e0a030' title 'serial parts', \
     'sweep.dat' index 20 using ($2-0.19):(($7+$8)/2):(0.19):(($8-$7)/2) with boxxyerror fc rgb '#4060c0' title 'work', \
     'sweep.dat' index 20 using ($2-0.19):(($9+$10)/2):(0.19):(($10-$9)/2) with boxxyerror fc rgb '#40a0a0' title 'slowest core', \
     'sweep.dat' index 20 using ($2+0.19):($11/2):(0.19):($11/2) with boxxyerror fc rgb '#909090' title 'measured'
unset multiplot

set terminal pngcairo size 1410,910 font ',10' noenhanced
set output 'builds.png'
reset
set datafile missing '?'
set multiplot layout 2,3 title 'Each build and setting against gcc OMP_WAIT_POLICY=active: the ratio of its times, with the interval of its verdict'
set logscale x 2
set xrange [0.7692307692307692:5.2]
set xtics (1, 2, 4)
set xlabel 'threads'
set ylabel 'time / gcc OMP_WAIT_POLICY=active'
set grid
set logscale y
set key outside below center horizontal Left reverse samplen 3
set yrange [0.214108:244.919]
set ytics (0.5, 1, 2, 5, 10, 20, 50, 100, 200)
set title 'Version2, bundled'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 0 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 0 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 1 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 1 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 2 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 2 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.329527:49.7164]
set ytics (0.5, 1, 2, 5, 10, 20)
set title 'Version3, bundled'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 3 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 3 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 4 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 4 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 5 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 5 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.328574:12.9035]
set ytics (0.5, 1, 2, 5, 10)
set title 'Version4, bundled'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 6 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 6 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 7 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 7 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 8 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 8 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.103898:20.8423]
set ytics (0.2, 0.5, 1, 2, 5, 10, 20)
set title 'Version3, large'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 9 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 9 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 10 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 10 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 11 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 11 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.13572:7.21139]
set ytics (0.2, 0.5, 1, 2, 5)
set title 'Version4, large'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 12 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 12 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 13 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 13 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 14 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 14 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
unset multiplot

set terminal svg size 1410,910 font ',10' noenhanced
set output 'builds.svg'
reset
set datafile missing '?'
set multiplot layout 2,3 title 'Each build and setting against gcc OMP_WAIT_POLICY=active: the ratio of its times, with the interval of its verdict'
set logscale x 2
set xrange [0.7692307692307692:5.2]
set xtics (1, 2, 4)
set xlabel 'threads'
set ylabel 'time / gcc OMP_WAIT_POLICY=active'
set grid
set logscale y
set key outside below center horizontal Left reverse samplen 3
set yrange [0.214108:244.919]
set ytics (0.5, 1, 2, 5, 10, 20, 50, 100, 200)
set title 'Version2, bundled'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 0 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 0 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 1 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 1 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 2 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 2 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.329527:49.7164]
set ytics (0.5, 1, 2, 5, 10, 20)
set title 'Version3, bundled'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 3 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 3 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 4 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 4 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 5 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 5 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.328574:12.9035]
set ytics (0.5, 1, 2, 5, 10)
set title 'Version4, bundled'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 6 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 6 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 7 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 7 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 8 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 8 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.103898:20.8423]
set ytics (0.2, 0.5, 1, 2, 5, 10, 20)
set title 'Version3, large'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 9 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 9 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 10 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 10 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 11 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 11 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
set yrange [0.13572:7.21139]
set ytics (0.2, 0.5, 1, 2, 5)
set title 'Version4, large'
plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 12 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 12 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 13 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 13 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 14 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 14 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive'
unset multiplot

set datafile missing '?'
set terminal pngcairo size 1440,1177 font ',10' noenhanced
set output 'sweep.png'
set multiplot
set logscale x 2
set xrange [0.7692307692307692:19.5]
set xtics (1, 2, 4, 8, 15)
set xlabel 'threads'
set grid
unset key
set logscale y
set lmargin at screen 0.0556
set rmargin at screen 0.4861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.00125:16.088]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 1 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle
set lmargin at screen 0.5556
set rmargin at screen 0.9861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.0812524:21]
set title 'Speed-up against one thread (medians)'
set ylabel 'speed-up'
set key top left Left reverse
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle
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
set tmargin at screen 0.5540
set bmargin at screen 0.5217
set key at screen 0.0139,0.5540 left top vertical Left reverse maxrows 2 samplen 4 spacing 1.1
plot NaN with linespoints lc 1 dt 1 pt 5 title 'Version1, bundled, build', NaN with linespoints lc 2 dt 1 pt 5 title 'Version2, bundled, build', NaN with linespoints lc 3 dt 1 pt 5 title 'Version3, bundled, build', NaN with linespoints lc 4 dt 1 pt 5 title 'Version4, bundled, build', NaN with linespoints lc 3 dt 2 pt 5 title 'Version3, large, build', NaN with linespoints lc 4 dt 2 pt 5 title 'Version4, large, build'
set border
set ytics
set grid ytics
set lmargin at screen 0.0556
set rmargin at screen 0.9861
set tmargin at screen 0.4707
set bmargin at screen 0.2158
set title 'Where the time goes: the model''s terms stacked (left) beside the measured median (right), as shares of the larger'
set style fill solid 0.8 border -1
set xrange [-0.6:27.6]
set yrange [0:100]
set ylabel '%'
set xtics ('V1 1 thread, bundled, build' 0, 'V1 2 threads, bundled, build' 1, 'V1 4 threads, bundled, build' 2, 'V2 1 thread, bundled, build' 3, 'V2 2 threads, bundled, build' 4, 'V2 4 threads, bundled, build' 5, 'V2 8 threads, bundled, build' 6, 'V2 15 threads, bundled, build' 7, 'V3 1 thread, bundled, build' 8, 'V3 2 threads, bundled, build' 9, 'V3 4 threads, bundled, build' 10, 'V3 8 threads, bundled, build' 11, 'V3 15 threads, bundled, build' 12, 'V4 1 thread, bundled, build' 13, 'V4 2 threads, bundled, build' 14, 'V4 4 threads, bundled, build' 15, 'V4 8 threads, bundled, build' 16, 'V4 15 threads, bundled, build' 17, 'V3 1 thread, large, build' 18, 'V3 2 threads, large, build' 19, 'V3 4 threads, large, build' 20, 'V3 8 threads, large, build' 21, 'V3 15 threads, large, build' 22, 'V4 1 thread, large, build' 23, 'V4 2 threads, large, build' 24, 'V4 4 threads, large, build' 25, 'V4 8 threads, large, build' 26, 'V4 15 threads, large, build' 27) rotate by 90 right font ',8' nomirror
set key at screen 0.0556,0.0510 left top horizontal maxrows 1 samplen 2
plot 'sweep.dat' index 6 using ($2-0.19):(($3+$4)/2):(0.19):(($4-$3)/2) with boxxyerror fc rgb '#c04040' title 'regions', \
     'sweep.dat' index 6 using ($2-0.19):(($5+$6)/2):(0.19):(($6-$5)/2) with boxxyerror fc rgb '#e0a030' title 'serial parts', \
     'sweep.dat' index 6 using ($2-0.19):(($7+$8)/2):(0.19):(($8-$7)/2) with boxxyerror fc rgb '#4060c0' title 'work', \
     'sweep.dat' index 6 using ($2-0.19):(($9+$10)/2):(0.19):(($10-$9)/2) with boxxyerror fc rgb '#40a0a0' title 'slowest core', \
     'sweep.dat' index 6 using ($2+0.19):($11/2):(0.19):($11/2) with boxxyerror fc rgb '#909090' title 'measured'
unset multiplot

set terminal svg size 1440,1177 font ',10' noenhanced
set output 'sweep.svg'
set multiplot
set logscale x 2
set xrange [0.7692307692307692:19.5]
set xtics (1, 2, 4, 8, 15)
set xlabel 'threads'
set grid
unset key
set logscale y
set lmargin at screen 0.0556
set rmargin at screen 0.4861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.00125:16.088]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 1 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle
set lmargin at screen 0.5556
set rmargin at screen 0.9861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.0812524:21]
set title 'Speed-up against one thread (medians)'
set ylabel 'speed-up'
set key top left Left reverse
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle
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
set tmargin at screen 0.5540
set bmargin at screen 0.5217
set key at screen 0.0139,0.5540 left top vertical Left reverse maxrows 2 samplen 4 spacing 1.1
plot NaN with linespoints lc 1 dt 1 pt 5 title 'Version1, bundled, build', NaN with linespoints lc 2 dt 1 pt 5 title 'Version2, bundled, build', NaN with linespoints lc 3 dt 1 pt 5 title 'Version3, bundled, build', NaN with linespoints lc 4 dt 1 pt 5 title 'Version4, bundled, build', NaN with linespoints lc 3 dt 2 pt 5 title 'Version3, large, build', NaN with linespoints lc 4 dt 2 pt 5 title 'Version4, large, build'
set border
set ytics
set grid ytics
set lmargin at screen 0.0556
set rmargin at screen 0.9861
set tmargin at screen 0.4707
set bmargin at screen 0.2158
set title 'Where the time goes: the model''s terms stacked (left) beside the measured median (right), as shares of the larger'
set style fill solid 0.8 border -1
set xrange [-0.6:27.6]
set yrange [0:100]
set ylabel '%'
set xtics ('V1 1 thread, bundled, build' 0, 'V1 2 threads, bundled, build' 1, 'V1 4 threads, bundled, build' 2, 'V2 1 thread, bundled, build' 3, 'V2 2 threads, bundled, build' 4, 'V2 4 threads, bundled, build' 5, 'V2 8 threads, bundled, build' 6, 'V2 15 threads, bundled, build' 7, 'V3 1 thread, bundled, build' 8, 'V3 2 threads, bundled, build' 9, 'V3 4 threads, bundled, build' 10, 'V3 8 threads, bundled, build' 11, 'V3 15 threads, bundled, build' 12, 'V4 1 thread, bundled, build' 13, 'V4 2 threads, bundled, build' 14, 'V4 4 threads, bundled, build' 15, 'V4 8 threads, bundled, build' 16, 'V4 15 threads, bundled, build' 17, 'V3 1 thread, large, build' 18, 'V3 2 threads, large, build' 19, 'V3 4 threads, large, build' 20, 'V3 8 threads, large, build' 21, 'V3 15 threads, large, build' 22, 'V4 1 thread, large, build' 23, 'V4 2 threads, large, build' 24, 'V4 4 threads, large, build' 25, 'V4 8 threads, large, build' 26, 'V4 15 threads, large, build' 27) rotate by 90 right font ',8' nomirror
set key at screen 0.0556,0.0510 left top horizontal maxrows 1 samplen 2
plot 'sweep.dat' index 6 using ($2-0.19):(($3+$4)/2):(0.19):(($4-$3)/2) with boxxyerror fc rgb '#c04040' title 'regions', \
     'sweep.dat' index 6 using ($2-0.19):(($5+$6)/2):(0.19):(($6-$5)/2) with boxxyerror fc rgb '#e0a030' title 'serial parts', \
     'sweep.dat' index 6 using ($2-0.19):(($7+$8)/2):(0.19):(($8-$7)/2) with boxxyerror fc rgb '#4060c0' title 'work', \
     'sweep.dat' index 6 using ($2-0.19):(($9+$10)/2):(0.19):(($10-$9)/2) with boxxyerror fc rgb '#40a0a0' title 'slowest core', \
     'sweep.dat' index 6 using ($2+0.19):($11/2):(0.19):($11/2) with boxxyerror fc rgb '#909090' title 'measured'
unset multiplot

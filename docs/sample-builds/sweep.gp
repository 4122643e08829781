do for [picture in "sweep.png sweep.svg"] {
    if (picture eq 'sweep.png') { set terminal pngcairo size 1600,2240 font ',10' noenhanced } else { set terminal svg size 1600,2240 font ',10' noenhanced }
    set output picture
    reset
    set datafile missing '?'
    set autoscale fix
    set offsets graph 0.08, graph 0.08, graph 0.08, graph 0.08
    set multiplot layout 4,2
    set logscale x 2
    set xrange [0.7692307692307692:5.2]
    set xtics (1, 2, 4)
    set xlabel 'threads'
    set grid
    set logscale y
    set ytics (0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10)
    set title 'Filter time: median and its 95 % interval'
    set ylabel 'seconds'
    set key outside below center vertical maxrows 3 Left reverse samplen 4
    plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 2 dt 1 pt 7 notitle, 'sweep.dat' index 5 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 6 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 6 using 6:2 with linespoints lc 3 dt 1 pt 7 notitle, 'sweep.dat' index 6 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 7 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 7 using 6:2 with linespoints lc 4 dt 1 pt 7 notitle, 'sweep.dat' index 7 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 8 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 8 using 6:2 with linespoints lc 3 dt 2 pt 7 notitle, 'sweep.dat' index 8 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 9 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 9 using 6:2 with linespoints lc 4 dt 2 pt 7 notitle, 'sweep.dat' index 10 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 10 using 6:2 with linespoints lc 2 dt 1 pt 9 notitle, 'sweep.dat' index 10 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 11 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 11 using 6:2 with linespoints lc 3 dt 1 pt 9 notitle, 'sweep.dat' index 11 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 12 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 12 using 6:2 with linespoints lc 4 dt 1 pt 9 notitle, 'sweep.dat' index 12 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 13 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 13 using 6:2 with linespoints lc 3 dt 2 pt 9 notitle, 'sweep.dat' index 14 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 14 using 6:2 with linespoints lc 4 dt 2 pt 9 notitle, 'sweep.dat' index 15 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 15 using 6:2 with linespoints lc 2 dt 1 pt 13 notitle, 'sweep.dat' index 15 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 16 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 16 using 6:2 with linespoints lc 3 dt 1 pt 13 notitle, 'sweep.dat' index 16 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 17 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 17 using 6:2 with linespoints lc 4 dt 1 pt 13 notitle, 'sweep.dat' index 17 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 18 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 18 using 6:2 with linespoints lc 3 dt 2 pt 13 notitle, 'sweep.dat' index 18 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 19 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 19 using 6:2 with linespoints lc 4 dt 2 pt 13 notitle, 'sweep.dat' index 19 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, keyentry with lines lc 2 lw 2 title 'Version2', keyentry with lines lc 3 lw 2 title 'Version3', keyentry with lines lc 4 lw 2 title 'Version4', keyentry with lines lc black dt 1 title 'bundled', keyentry with lines lc black dt 2 title 'large', keyentry with points lc black pt 5 title 'gcc OMP_WAIT_POLICY=active', keyentry with points lc black pt 7 title 'gcc OMP_WAIT_POLICY=passive', keyentry with points lc black pt 9 title 'clang OMP_WAIT_POLICY=active', keyentry with points lc black pt 13 title 'clang OMP_WAIT_POLICY=passive', keyentry with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' title 'disturbed (orange ring)'
    set title 'Speed-up against one thread: medians, with the interval their 95 % intervals allow'
    set ylabel 'speed-up'
    set ytics (0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16)
    set key inside top left Left reverse
    plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3:7:8 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3:7:8 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3:7:8 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3:7:8 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 4 using 6:3:7:8 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3:7:8 with yerrorbars lc 2 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 2 dt 1 pt 7 notitle, 'sweep.dat' index 6 using 6:3:7:8 with yerrorbars lc 3 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 6 using 6:3 with linespoints lc 3 dt 1 pt 7 notitle, 'sweep.dat' index 7 using 6:3:7:8 with yerrorbars lc 4 dt 1 pt 7 ps 0 notitle, 'sweep.dat' index 7 using 6:3 with linespoints lc 4 dt 1 pt 7 notitle, 'sweep.dat' index 8 using 6:3:7:8 with yerrorbars lc 3 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 8 using 6:3 with linespoints lc 3 dt 2 pt 7 notitle, 'sweep.dat' index 9 using 6:3:7:8 with yerrorbars lc 4 dt 2 pt 7 ps 0 notitle, 'sweep.dat' index 9 using 6:3 with linespoints lc 4 dt 2 pt 7 notitle, 'sweep.dat' index 10 using 6:3:7:8 with yerrorbars lc 2 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 10 using 6:3 with linespoints lc 2 dt 1 pt 9 notitle, 'sweep.dat' index 11 using 6:3:7:8 with yerrorbars lc 3 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 11 using 6:3 with linespoints lc 3 dt 1 pt 9 notitle, 'sweep.dat' index 12 using 6:3:7:8 with yerrorbars lc 4 dt 1 pt 9 ps 0 notitle, 'sweep.dat' index 12 using 6:3 with linespoints lc 4 dt 1 pt 9 notitle, 'sweep.dat' index 13 using 6:3:7:8 with yerrorbars lc 3 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 13 using 6:3 with linespoints lc 3 dt 2 pt 9 notitle, 'sweep.dat' index 14 using 6:3:7:8 with yerrorbars lc 4 dt 2 pt 9 ps 0 notitle, 'sweep.dat' index 14 using 6:3 with linespoints lc 4 dt 2 pt 9 notitle, 'sweep.dat' index 15 using 6:3:7:8 with yerrorbars lc 2 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 15 using 6:3 with linespoints lc 2 dt 1 pt 13 notitle, 'sweep.dat' index 16 using 6:3:7:8 with yerrorbars lc 3 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 16 using 6:3 with linespoints lc 3 dt 1 pt 13 notitle, 'sweep.dat' index 17 using 6:3:7:8 with yerrorbars lc 4 dt 1 pt 13 ps 0 notitle, 'sweep.dat' index 17 using 6:3 with linespoints lc 4 dt 1 pt 13 notitle, 'sweep.dat' index 18 using 6:3:7:8 with yerrorbars lc 3 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 18 using 6:3 with linespoints lc 3 dt 2 pt 13 notitle, 'sweep.dat' index 19 using 6:3:7:8 with yerrorbars lc 4 dt 2 pt 13 ps 0 notitle, 'sweep.dat' index 19 using 6:3 with linespoints lc 4 dt 2 pt 13 notitle
    unset logscale
    set autoscale x
    set ytics autofreq
    set offsets 0.6, 0.6, 0, 0
    set boxwidth 0.34 absolute
    set style fill solid 0.85 border -1
    set grid noxtics ytics
    unset xlabel
    set ylabel 'seconds'
    set key outside below center horizontal maxcols auto samplen 2
    set title 'Where the time goes: Version2, bundled picture'
    set yrange [0:0.554336297]
    set xtics ('V2 1 gcc OMP_WAIT_POLICY=active' 0, 'V2 1 gcc OMP_WAIT_POLICY=passive' 1, 'V2 1 clang OMP_WAIT_POLICY=active' 2, 'V2 1 clang OMP_WAIT_POLICY=passive' 3, 'V2 2 clang OMP_WAIT_POLICY=active' 4) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 20 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 20 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 20 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 20 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 20 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 20 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 20 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 20 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 20 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         'sweep.dat' index 20 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    set title 'Where the time goes: Version2, bundled picture'
    set yrange [0:19.5180225]
    set xtics ('V2 2 gcc OMP_WAIT_POLICY=active' 0, 'V2 2 gcc OMP_WAIT_POLICY=passive' 1, 'V2 2 clang OMP_WAIT_POLICY=passive' 2, 'V2 4 gcc OMP_WAIT_POLICY=active' 3, 'V2 4 gcc OMP_WAIT_POLICY=passive' 4, 'V2 4 clang OMP_WAIT_POLICY=active' 5, 'V2 4 clang OMP_WAIT_POLICY=passive' 6) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 21 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 21 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 21 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 21 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 21 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 21 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 21 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 21 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 21 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         keyentry with boxes fc rgb '#d00000' fs solid title 'red words: instrumented outside 0.80-1.25x timed', \
         keyentry with boxes fc rgb '#e07000' fs solid title 'orange: disturbed, others took more than 2.0 % of the call from some of its runs', \
         'sweep.dat' index 21 using ($1+0.18):11:15 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb '#e07000' notitle, \
         'sweep.dat' index 21 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    set title 'Where the time goes: Version3, bundled picture'
    set yrange [0:0.160220011]
    set xtics ('V3 1 gcc OMP_WAIT_POLICY=active' 0, 'V3 1 gcc OMP_WAIT_POLICY=passive' 1, 'V3 1 clang OMP_WAIT_POLICY=active' 2, 'V3 1 clang OMP_WAIT_POLICY=passive' 3, 'V3 2 gcc OMP_WAIT_POLICY=active' 4, 'V3 2 gcc OMP_WAIT_POLICY=passive' 5, 'V3 2 clang OMP_WAIT_POLICY=active' 6, 'V3 2 clang OMP_WAIT_POLICY=passive' 7, 'V3 4 gcc OMP_WAIT_POLICY=active' 8, 'V3 4 gcc OMP_WAIT_POLICY=passive' 9, 'V3 4 clang OMP_WAIT_POLICY=active' 10, 'V3 4 clang OMP_WAIT_POLICY=passive' 11) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 22 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 22 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 22 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 22 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 22 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 22 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 22 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 22 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 22 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         keyentry with boxes fc rgb '#d00000' fs solid title 'red words: instrumented outside 0.80-1.25x timed', \
         keyentry with boxes fc rgb '#e07000' fs solid title 'orange: disturbed, others took more than 2.0 % of the call from some of its runs', \
         'sweep.dat' index 22 using ($1+0.18):11:15 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb '#e07000' notitle, \
         'sweep.dat' index 22 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    set title 'Where the time goes: Version4, bundled picture'
    set yrange [0:0.0291769857]
    set xtics ('V4 1 gcc OMP_WAIT_POLICY=active' 0, 'V4 1 gcc OMP_WAIT_POLICY=passive' 1, 'V4 1 clang OMP_WAIT_POLICY=active' 2, 'V4 1 clang OMP_WAIT_POLICY=passive' 3, 'V4 2 gcc OMP_WAIT_POLICY=active' 4, 'V4 2 gcc OMP_WAIT_POLICY=passive' 5, 'V4 2 clang OMP_WAIT_POLICY=active' 6, 'V4 2 clang OMP_WAIT_POLICY=passive' 7, 'V4 4 gcc OMP_WAIT_POLICY=active' 8, 'V4 4 gcc OMP_WAIT_POLICY=passive' 9, 'V4 4 clang OMP_WAIT_POLICY=active' 10, 'V4 4 clang OMP_WAIT_POLICY=passive' 11) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 23 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 23 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 23 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 23 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 23 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 23 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 23 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 23 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 23 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         keyentry with boxes fc rgb '#d00000' fs solid title 'red words: instrumented outside 0.80-1.25x timed', \
         keyentry with boxes fc rgb '#e07000' fs solid title 'orange: disturbed, others took more than 2.0 % of the call from some of its runs', \
         'sweep.dat' index 23 using ($1+0.18):11:15 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb '#e07000' notitle, \
         'sweep.dat' index 23 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    set title 'Where the time goes: Version3 and Version4, large picture'
    set yrange [0:4.00241652]
    set xtics ('V3 1 gcc OMP_WAIT_POLICY=active' 0, 'V3 1 gcc OMP_WAIT_POLICY=passive' 1, 'V3 1 clang OMP_WAIT_POLICY=active' 2, 'V3 1 clang OMP_WAIT_POLICY=passive' 3, 'V3 2 gcc OMP_WAIT_POLICY=active' 4, 'V3 2 gcc OMP_WAIT_POLICY=passive' 5, 'V3 2 clang OMP_WAIT_POLICY=active' 6, 'V3 2 clang OMP_WAIT_POLICY=passive' 7, 'V3 4 gcc OMP_WAIT_POLICY=active' 8, 'V3 4 gcc OMP_WAIT_POLICY=passive' 9, 'V3 4 clang OMP_WAIT_POLICY=active' 10, 'V3 4 clang OMP_WAIT_POLICY=passive' 11, 'V4 1 gcc OMP_WAIT_POLICY=active' 12, 'V4 1 gcc OMP_WAIT_POLICY=passive' 13, 'V4 1 clang OMP_WAIT_POLICY=active' 14, 'V4 1 clang OMP_WAIT_POLICY=passive' 15, 'V4 2 gcc OMP_WAIT_POLICY=active' 16, 'V4 2 gcc OMP_WAIT_POLICY=passive' 17, 'V4 2 clang OMP_WAIT_POLICY=active' 18, 'V4 2 clang OMP_WAIT_POLICY=passive' 19, 'V4 4 gcc OMP_WAIT_POLICY=active' 20, 'V4 4 gcc OMP_WAIT_POLICY=passive' 21, 'V4 4 clang OMP_WAIT_POLICY=active' 22, 'V4 4 clang OMP_WAIT_POLICY=passive' 23) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 24 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 24 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 24 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 24 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 24 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 24 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 24 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 24 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 24 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         keyentry with boxes fc rgb '#e07000' fs solid title 'orange: disturbed, others took more than 2.0 % of the call from some of its runs', \
         'sweep.dat' index 24 using ($1+0.18):11:15 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb '#e07000' notitle, \
         'sweep.dat' index 24 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    unset multiplot
}
do for [picture in "builds.png builds.svg"] {
    if (picture eq 'builds.png') { set terminal pngcairo size 1410,900 font ',10' noenhanced } else { set terminal svg size 1410,900 font ',10' noenhanced }
    set output picture
    reset
    set datafile missing '?'
    set autoscale fix
    set offsets graph 0.08, graph 0.08, graph 0.08, graph 0.08
    set multiplot layout 2,3 title 'Each build and setting against gcc OMP_WAIT_POLICY=active: the ratio of its times, with the interval of its verdict'
    set logscale x 2
    set xrange [0.7692307692307692:5.2]
    set xtics (1, 2, 4)
    set xlabel 'threads'
    set ylabel 'time / gcc OMP_WAIT_POLICY=active'
    set grid
    set key outside below center horizontal Left reverse samplen 3
    set yrange [0.344506:14.6367]
    set logscale y
    set ytics (0.5, 1, 2, 5, 10)
    set title 'Version2, bundled'
    plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 0 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 0 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 0 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'builds.dat' index 1 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 1 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 1 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'builds.dat' index 2 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 2 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive', 'builds.dat' index 2 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, keyentry with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' title 'disturbed (orange ring)'
    set yrange [0.890832:6.90144]
    set logscale y
    set ytics (1, 2, 5)
    set title 'Version3, bundled'
    plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 3 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 3 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 3 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'builds.dat' index 4 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 4 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 4 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'builds.dat' index 5 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 5 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive', 'builds.dat' index 5 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, keyentry with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' title 'disturbed (orange ring)'
    set yrange [0.895236:2.70694]
    set logscale y
    set ytics (1, 2)
    set title 'Version4, bundled'
    plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 6 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 6 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 6 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'builds.dat' index 7 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 7 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 7 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'builds.dat' index 8 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 8 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive', 'builds.dat' index 8 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, keyentry with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' title 'disturbed (orange ring)'
    set yrange [0.901806:2.95516]
    set logscale y
    set ytics (1, 2)
    set title 'Version3, large'
    plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 9 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 9 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 9 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'builds.dat' index 10 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 10 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 11 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 11 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive', 'builds.dat' index 11 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, keyentry with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' title 'disturbed (orange ring)'
    set yrange [0.849414:1.75954]
    unset logscale y
    set ytics autofreq
    set title 'Version4, large'
    plot 1 with lines lc rgb '#606060' dt 2 lw 2 title 'gcc OMP_WAIT_POLICY=active (baseline)', 'builds.dat' index 12 using 5:2:3:4 with yerrorbars lc rgb '#1f4e9c' pt 7 ps 1 notitle, 'builds.dat' index 12 using 5:2 with linespoints lc rgb '#1f4e9c' pt 7 title 'gcc OMP_WAIT_POLICY=passive', 'builds.dat' index 13 using 5:2:3:4 with yerrorbars lc rgb '#000000' pt 9 ps 1 notitle, 'builds.dat' index 13 using 5:2 with linespoints lc rgb '#000000' pt 9 title 'clang OMP_WAIT_POLICY=active', 'builds.dat' index 14 using 5:2:3:4 with yerrorbars lc rgb '#bc8f8f' pt 13 ps 1 notitle, 'builds.dat' index 14 using 5:2 with linespoints lc rgb '#bc8f8f' pt 13 title 'clang OMP_WAIT_POLICY=passive', 'builds.dat' index 14 using 5:6 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, keyentry with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' title 'disturbed (orange ring)'
    unset multiplot
}

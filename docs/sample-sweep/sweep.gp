do for [picture in "sweep.png sweep.svg"] {
    if (picture eq 'sweep.png') { set terminal pngcairo size 1600,1680 font ',10' noenhanced } else { set terminal svg size 1600,1680 font ',10' noenhanced }
    set output picture
    reset
    set datafile missing '?'
    set autoscale fix
    set offsets graph 0.08, graph 0.08, graph 0.08, graph 0.08
    set multiplot layout 3,2
    set logscale x 2
    set xrange [0.7692307692307692:19.5]
    set xtics (1, 2, 4, 8, 15)
    set xlabel 'threads'
    set grid
    set logscale y
    set ytics (0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10)
    set title 'Filter time: median and its 95 % interval'
    set ylabel 'seconds'
    set key outside below center vertical maxrows 4 Left reverse samplen 4
    plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 1 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 4 using 6:9 with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' notitle, 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle, keyentry with lines lc 1 lw 2 title 'Version1', keyentry with lines lc 2 lw 2 title 'Version2', keyentry with lines lc 3 lw 2 title 'Version3', keyentry with lines lc 4 lw 2 title 'Version4', keyentry with lines lc black dt 1 title 'bundled', keyentry with lines lc black dt 2 title 'large', keyentry with points pt 6 ps 2.5 lw 2 lc rgb '#e07000' title 'disturbed (orange ring)'
    set title 'Speed-up against one thread: medians, with the interval their 95 % intervals allow'
    set ylabel 'speed-up'
    set ytics (0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32)
    set key inside top left Left reverse
    plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3:7:8 with yerrorbars lc 1 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:3 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3:7:8 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3:7:8 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3:7:8 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:3:7:8 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3:7:8 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle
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
    set title 'Where the time goes: Version1, bundled picture'
    set yrange [0:14.6449769]
    set xtics ('V1 1' 0, 'V1 2' 1, 'V1 4' 2) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 6 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 6 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 6 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 6 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 6 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 6 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 6 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 6 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 6 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         keyentry with boxes fc rgb '#d00000' fs solid title 'red words: instrumented outside 0.80-1.25x timed', \
         'sweep.dat' index 6 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    set title 'Where the time goes: Version2, bundled picture'
    set yrange [0:2.98994957]
    set xtics ('V2 1' 0, 'V2 2' 1, 'V2 4' 2, 'V2 8' 3, 'V2 15' 4) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 7 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 7 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 7 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 7 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 7 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 7 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 7 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 7 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 7 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         'sweep.dat' index 7 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    set title 'Where the time goes: Version3 and Version4, bundled picture'
    set yrange [0:0.0169750878]
    set xtics ('V3 1' 0, 'V3 2' 1, 'V3 4' 2, 'V3 8' 3, 'V3 15' 4, 'V4 1' 5, 'V4 2' 6, 'V4 4' 7, 'V4 8' 8, 'V4 15' 9) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 8 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 8 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 8 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 8 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 8 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 8 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 8 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 8 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 8 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         keyentry with boxes fc rgb '#e07000' fs solid title 'orange: disturbed, others took more than 2.0 % of the call from some of its runs', \
         'sweep.dat' index 8 using ($1+0.18):11:15 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb '#e07000' notitle, \
         'sweep.dat' index 8 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    set title 'Where the time goes: Version3 and Version4, large picture'
    set yrange [0:2.36370039]
    set xtics ('V3 1' 0, 'V3 2' 1, 'V3 4' 2, 'V3 8' 3, 'V3 15' 4, 'V4 1' 5, 'V4 2' 6, 'V4 4' 7, 'V4 8' 8, 'V4 15' 9) rotate by 90 right font ',8' nomirror
    plot 'sweep.dat' index 9 using ($1-0.18):8 with boxes fc rgb '#505050' title 'taken', \
         'sweep.dat' index 9 using ($1-0.18):7 with boxes fc rgb '#4060c0' title 'work', \
         'sweep.dat' index 9 using ($1-0.18):6 with boxes fc rgb '#40a0a0' title 'imbalance', \
         'sweep.dat' index 9 using ($1-0.18):5 with boxes fc rgb '#8040b0' title 'lock', \
         'sweep.dat' index 9 using ($1-0.18):4 with boxes fc rgb '#c04040' title 'regions', \
         'sweep.dat' index 9 using ($1-0.18):3 with boxes fc rgb '#e0a030' title 'serial', \
         'sweep.dat' index 9 using ($1-0.18):2 with boxes fc rgb '#f0d890' title 'startup', \
         'sweep.dat' index 9 using ($1+0.18):10 with boxes lc rgb 'black' lw 1.5 fs empty title 'expected by the model (beyond 1 thread)', \
         'sweep.dat' index 9 using ($1-0.18):13:(0.21) with xerrorbars lc rgb 'black' lw 3 pt 0 title 'timed median (the stack: the instrumented runs)', \
         keyentry with boxes fc rgb '#e07000' fs solid title 'orange: disturbed, others took more than 2.0 % of the call from some of its runs', \
         'sweep.dat' index 9 using ($1+0.18):11:15 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb '#e07000' notitle, \
         'sweep.dat' index 9 using ($1-0.18):11:12:14 with labels rotate by 90 left offset 0,0.4 font ',7' tc rgb variable notitle
    unset multiplot
}

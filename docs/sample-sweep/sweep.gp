set datafile missing '?'
set terminal pngcairo size 1600,1120 font ',10' noenhanced
set output 'sweep.png'
set multiplot layout 2,2
set logscale x 2
set xrange [0.7692307692307692:19.5]
set xtics (1, 2, 4, 8, 15)
set xlabel 'threads'
set grid
set logscale y
set yrange [0.00112532:17.6157]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
set key outside below center vertical maxcols 1 Left reverse samplen 4
plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 1 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 1 dt 1 pt 5 title 'Version1, bundled, build', 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 2 dt 1 pt 5 title 'Version2, bundled, build', 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 5 title 'Version3, bundled, build', 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 4 dt 1 pt 5 title 'Version4, bundled, build', 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 3 dt 2 pt 5 title 'Version3, large, build', 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 4 dt 2 pt 5 title 'Version4, large, build'
set yrange [0.0670616:21]
set title 'Speed-up against one thread (medians)'
set ylabel 'speed-up'
set key inside top left Left reverse
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle
unset logscale
set grid noxtics ytics
unset xlabel
set ylabel 'seconds'
set key outside below center horizontal maxrows 2 samplen 2
set title 'Where the time goes, bundled picture: measured parts (left), the model''s expected time (right)'
set xrange [-0.6:17.6]
set yrange [0:14.3241]
set xtics ('V1 1' 0, 'V1 2' 1, 'V1 4' 2, 'V2 1' 3, 'V2 2' 4, 'V2 4' 5, 'V2 8' 6, 'V2 15' 7, 'V3 1' 8, 'V3 2' 9, 'V3 4' 10, 'V3 8' 11, 'V3 15' 12, 'V4 1' 13, 'V4 2' 14, 'V4 4' 15, 'V4 8' 16, 'V4 15' 17) rotate by 90 right font ',8' nomirror
plot 'sweep.dat' index 6 using ($1-0.18):((0+$2)/2):(0.17):(($2-0)/2) with boxxyerror fc rgb '#e0a030' fs solid 0.85 border -1 title 'serial', \
     'sweep.dat' index 6 using ($1-0.18):(($2+$3)/2):(0.17):(($3-$2)/2) with boxxyerror fc rgb '#c04040' fs solid 0.85 border -1 title 'regions', \
     'sweep.dat' index 6 using ($1-0.18):(($3+$4)/2):(0.17):(($4-$3)/2) with boxxyerror fc rgb '#8040b0' fs solid 0.85 border -1 title 'lock', \
     'sweep.dat' index 6 using ($1-0.18):(($4+$5)/2):(0.17):(($5-$4)/2) with boxxyerror fc rgb '#40a0a0' fs solid 0.85 border -1 title 'imbalance', \
     'sweep.dat' index 6 using ($1-0.18):(($5+$6)/2):(0.17):(($6-$5)/2) with boxxyerror fc rgb '#4060c0' fs solid 0.85 border -1 title 'work', \
     'sweep.dat' index 6 using ($1+0.18):($8/2):(0.17):($8/2) with boxxyerror lc rgb 'black' lw 1.5 fs empty title 'the model''s expected time (none at one thread, where it is the time)', \
     'sweep.dat' index 6 using ($1-0.18):9:10 with labels rotate by 90 left offset 0,0.4 font ',7' notitle
set title 'Where the time goes, large picture: measured parts (left), the model''s expected time (right)'
set xrange [-0.6:9.6]
set yrange [0:1.00693]
set xtics ('V3 1' 0, 'V3 2' 1, 'V3 4' 2, 'V3 8' 3, 'V3 15' 4, 'V4 1' 5, 'V4 2' 6, 'V4 4' 7, 'V4 8' 8, 'V4 15' 9) rotate by 90 right font ',8' nomirror
plot 'sweep.dat' index 7 using ($1-0.18):((0+$2)/2):(0.17):(($2-0)/2) with boxxyerror fc rgb '#e0a030' fs solid 0.85 border -1 title 'serial', \
     'sweep.dat' index 7 using ($1-0.18):(($2+$3)/2):(0.17):(($3-$2)/2) with boxxyerror fc rgb '#c04040' fs solid 0.85 border -1 title 'regions', \
     'sweep.dat' index 7 using ($1-0.18):(($3+$4)/2):(0.17):(($4-$3)/2) with boxxyerror fc rgb '#8040b0' fs solid 0.85 border -1 title 'lock', \
     'sweep.dat' index 7 using ($1-0.18):(($4+$5)/2):(0.17):(($5-$4)/2) with boxxyerror fc rgb '#40a0a0' fs solid 0.85 border -1 title 'imbalance', \
     'sweep.dat' index 7 using ($1-0.18):(($5+$6)/2):(0.17):(($6-$5)/2) with boxxyerror fc rgb '#4060c0' fs solid 0.85 border -1 title 'work', \
     'sweep.dat' index 7 using ($1+0.18):($8/2):(0.17):($8/2) with boxxyerror lc rgb 'black' lw 1.5 fs empty title 'the model''s expected time (none at one thread, where it is the time)', \
     'sweep.dat' index 7 using ($1-0.18):9:10 with labels rotate by 90 left offset 0,0.4 font ',7' notitle
unset multiplot

set terminal svg size 1600,1120 font ',10' noenhanced
set output 'sweep.svg'
set multiplot layout 2,2
set logscale x 2
set xrange [0.7692307692307692:19.5]
set xtics (1, 2, 4, 8, 15)
set xlabel 'threads'
set grid
set logscale y
set yrange [0.00112532:17.6157]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
set key outside below center vertical maxcols 1 Left reverse samplen 4
plot 'sweep.dat' index 0 using 6:2:4:5 with yerrorbars lc 1 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 0 using 6:2 with linespoints lc 1 dt 1 pt 5 title 'Version1, bundled, build', 'sweep.dat' index 1 using 6:2:4:5 with yerrorbars lc 2 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 2 dt 1 pt 5 title 'Version2, bundled, build', 'sweep.dat' index 2 using 6:2:4:5 with yerrorbars lc 3 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 5 title 'Version3, bundled, build', 'sweep.dat' index 3 using 6:2:4:5 with yerrorbars lc 4 dt 1 pt 5 ps 0 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 4 dt 1 pt 5 title 'Version4, bundled, build', 'sweep.dat' index 4 using 6:2:4:5 with yerrorbars lc 3 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 3 dt 2 pt 5 title 'Version3, large, build', 'sweep.dat' index 5 using 6:2:4:5 with yerrorbars lc 4 dt 2 pt 5 ps 0 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 4 dt 2 pt 5 title 'Version4, large, build'
set yrange [0.0670616:21]
set title 'Speed-up against one thread (medians)'
set ylabel 'speed-up'
set key inside top left Left reverse
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 6:3 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:3 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:3 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:3 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:3 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:3 with linespoints lc 4 dt 2 pt 5 notitle
unset logscale
set grid noxtics ytics
unset xlabel
set ylabel 'seconds'
set key outside below center horizontal maxrows 2 samplen 2
set title 'Where the time goes, bundled picture: measured parts (left), the model''s expected time (right)'
set xrange [-0.6:17.6]
set yrange [0:14.3241]
set xtics ('V1 1' 0, 'V1 2' 1, 'V1 4' 2, 'V2 1' 3, 'V2 2' 4, 'V2 4' 5, 'V2 8' 6, 'V2 15' 7, 'V3 1' 8, 'V3 2' 9, 'V3 4' 10, 'V3 8' 11, 'V3 15' 12, 'V4 1' 13, 'V4 2' 14, 'V4 4' 15, 'V4 8' 16, 'V4 15' 17) rotate by 90 right font ',8' nomirror
plot 'sweep.dat' index 6 using ($1-0.18):((0+$2)/2):(0.17):(($2-0)/2) with boxxyerror fc rgb '#e0a030' fs solid 0.85 border -1 title 'serial', \
     'sweep.dat' index 6 using ($1-0.18):(($2+$3)/2):(0.17):(($3-$2)/2) with boxxyerror fc rgb '#c04040' fs solid 0.85 border -1 title 'regions', \
     'sweep.dat' index 6 using ($1-0.18):(($3+$4)/2):(0.17):(($4-$3)/2) with boxxyerror fc rgb '#8040b0' fs solid 0.85 border -1 title 'lock', \
     'sweep.dat' index 6 using ($1-0.18):(($4+$5)/2):(0.17):(($5-$4)/2) with boxxyerror fc rgb '#40a0a0' fs solid 0.85 border -1 title 'imbalance', \
     'sweep.dat' index 6 using ($1-0.18):(($5+$6)/2):(0.17):(($6-$5)/2) with boxxyerror fc rgb '#4060c0' fs solid 0.85 border -1 title 'work', \
     'sweep.dat' index 6 using ($1+0.18):($8/2):(0.17):($8/2) with boxxyerror lc rgb 'black' lw 1.5 fs empty title 'the model''s expected time (none at one thread, where it is the time)', \
     'sweep.dat' index 6 using ($1-0.18):9:10 with labels rotate by 90 left offset 0,0.4 font ',7' notitle
set title 'Where the time goes, large picture: measured parts (left), the model''s expected time (right)'
set xrange [-0.6:9.6]
set yrange [0:1.00693]
set xtics ('V3 1' 0, 'V3 2' 1, 'V3 4' 2, 'V3 8' 3, 'V3 15' 4, 'V4 1' 5, 'V4 2' 6, 'V4 4' 7, 'V4 8' 8, 'V4 15' 9) rotate by 90 right font ',8' nomirror
plot 'sweep.dat' index 7 using ($1-0.18):((0+$2)/2):(0.17):(($2-0)/2) with boxxyerror fc rgb '#e0a030' fs solid 0.85 border -1 title 'serial', \
     'sweep.dat' index 7 using ($1-0.18):(($2+$3)/2):(0.17):(($3-$2)/2) with boxxyerror fc rgb '#c04040' fs solid 0.85 border -1 title 'regions', \
     'sweep.dat' index 7 using ($1-0.18):(($3+$4)/2):(0.17):(($4-$3)/2) with boxxyerror fc rgb '#8040b0' fs solid 0.85 border -1 title 'lock', \
     'sweep.dat' index 7 using ($1-0.18):(($4+$5)/2):(0.17):(($5-$4)/2) with boxxyerror fc rgb '#40a0a0' fs solid 0.85 border -1 title 'imbalance', \
     'sweep.dat' index 7 using ($1-0.18):(($5+$6)/2):(0.17):(($6-$5)/2) with boxxyerror fc rgb '#4060c0' fs solid 0.85 border -1 title 'work', \
     'sweep.dat' index 7 using ($1+0.18):($8/2):(0.17):($8/2) with boxxyerror lc rgb 'black' lw 1.5 fs empty title 'the model''s expected time (none at one thread, where it is the time)', \
     'sweep.dat' index 7 using ($1-0.18):9:10 with labels rotate by 90 left offset 0,0.4 font ',7' notitle
unset multiplot

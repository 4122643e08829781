set datafile missing '?'
set terminal pngcairo size 1440,1177 font ',10'
set output 'sweep.png'
set multiplot
set logscale x 2
set xrange [0.7692307692307692:20.8]
set xtics (1, 2, 4, 8, 16)
set xlabel 'threads'
set grid
unset key
set logscale y
set lmargin at screen 0.0556
set rmargin at screen 0.4861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.000625:11.6272]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 6:2 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle
set lmargin at screen 0.5556
set rmargin at screen 0.9861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.049612:22.4]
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
set title 'Where the time goes: share of the measured median in the model''s regions and work'
set style data histograms
set style histogram rowstacked
set style fill solid 0.8 border -1
set boxwidth 0.8
set xrange [-0.6:27.6]
set yrange [0:100]
set ylabel '%'
set xtics rotate by 90 right font ',8' nomirror
set key at screen 0.0556,0.0510 left top horizontal maxrows 1
plot 'sweep.dat' index 6 using 2:xtic(1) title 'regions' lc rgb '#c04040', \
     '' index 6 using 3 title 'work' lc rgb '#4060c0', \
     '' index 6 using 4 title 'not explained' lc rgb '#b0b0b0'
unset multiplot

set terminal svg size 1440,1177 font ',10'
set output 'sweep.svg'
set multiplot
set logscale x 2
set xrange [0.7692307692307692:20.8]
set xtics (1, 2, 4, 8, 16)
set xlabel 'threads'
set grid
unset key
set logscale y
set lmargin at screen 0.0556
set rmargin at screen 0.4861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.000625:11.6272]
set title 'Filter time: median and its 95 % interval'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 6:2 with linespoints lc 1 dt 1 pt 5 notitle, 'sweep.dat' index 1 using 6:2 with linespoints lc 2 dt 1 pt 5 notitle, 'sweep.dat' index 2 using 6:2 with linespoints lc 3 dt 1 pt 5 notitle, 'sweep.dat' index 3 using 6:2 with linespoints lc 4 dt 1 pt 5 notitle, 'sweep.dat' index 4 using 6:2 with linespoints lc 3 dt 2 pt 5 notitle, 'sweep.dat' index 5 using 6:2 with linespoints lc 4 dt 2 pt 5 notitle
set lmargin at screen 0.5556
set rmargin at screen 0.9861
set tmargin at screen 0.9660
set bmargin at screen 0.6092
set yrange [0.049612:22.4]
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
set title 'Where the time goes: share of the measured median in the model''s regions and work'
set style data histograms
set style histogram rowstacked
set style fill solid 0.8 border -1
set boxwidth 0.8
set xrange [-0.6:27.6]
set yrange [0:100]
set ylabel '%'
set xtics rotate by 90 right font ',8' nomirror
set key at screen 0.0556,0.0510 left top horizontal maxrows 1
plot 'sweep.dat' index 6 using 2:xtic(1) title 'regions' lc rgb '#c04040', \
     '' index 6 using 3 title 'work' lc rgb '#4060c0', \
     '' index 6 using 4 title 'not explained' lc rgb '#b0b0b0'
unset multiplot

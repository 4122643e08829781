set datafile missing '?'
set terminal pngcairo size 2136,720 font ',10'
set output 'sweep.png'
set multiplot layout 1,3
set logscale x 2
set xrange [0.8333333333333334:19.2]
set xtics (1, 2, 4, 8, 16)
set xlabel 'threads'
set grid
set key below
set bmargin 9
set logscale y
set title 'Filter time (median)'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 1:2 with linespoints lc 1 dt 1 pt 5 title 'Version1 (build, bundled)', 'sweep.dat' index 1 using 1:2 with linespoints lc 2 dt 1 pt 6 title 'Version2 (build, bundled)', 'sweep.dat' index 2 using 1:2 with linespoints lc 3 dt 1 pt 7 title 'Version3 (build, bundled)', 'sweep.dat' index 3 using 1:2 with linespoints lc 4 dt 1 pt 8 title 'Version4 (build, bundled)', 'sweep.dat' index 4 using 1:2 with linespoints lc 3 dt 2 pt 7 title 'Version3 (build, large)', 'sweep.dat' index 5 using 1:2 with linespoints lc 4 dt 2 pt 8 title 'Version4 (build, large)'
set title 'Speed-up against one thread'
set ylabel 'speed-up'
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 1:3 with linespoints lc 1 dt 1 pt 5 title 'Version1 (build, bundled)', 'sweep.dat' index 1 using 1:3 with linespoints lc 2 dt 1 pt 6 title 'Version2 (build, bundled)', 'sweep.dat' index 2 using 1:3 with linespoints lc 3 dt 1 pt 7 title 'Version3 (build, bundled)', 'sweep.dat' index 3 using 1:3 with linespoints lc 4 dt 1 pt 8 title 'Version4 (build, bundled)', 'sweep.dat' index 4 using 1:3 with linespoints lc 3 dt 2 pt 7 title 'Version3 (build, large)', 'sweep.dat' index 5 using 1:3 with linespoints lc 4 dt 2 pt 8 title 'Version4 (build, large)'
set title 'Where the time goes (share of the measured median)'
unset logscale
set autoscale x
set xtics autofreq
set style data histograms
set style histogram rowstacked
set style fill solid 0.8 border -1
set boxwidth 0.8
set yrange [0:100]
set ylabel '%'
unset xlabel
set xtics rotate by -90 font ',7'
set key below
plot 'sweep.dat' index 6 using 2:xtic(1) title 'regions' lc rgb '#c04040', \
     '' index 6 using 3 title 'work' lc rgb '#4060c0', \
     '' index 6 using 4 title 'not explained' lc rgb '#b0b0b0'
unset multiplot

set terminal svg size 2136,720 font ',10'
set output 'sweep.svg'
set multiplot layout 1,3
set logscale x 2
set xrange [0.8333333333333334:19.2]
set xtics (1, 2, 4, 8, 16)
set xlabel 'threads'
set grid
set key below
set bmargin 9
set logscale y
set title 'Filter time (median)'
set ylabel 'seconds'
plot 'sweep.dat' index 0 using 1:2 with linespoints lc 1 dt 1 pt 5 title 'Version1 (build, bundled)', 'sweep.dat' index 1 using 1:2 with linespoints lc 2 dt 1 pt 6 title 'Version2 (build, bundled)', 'sweep.dat' index 2 using 1:2 with linespoints lc 3 dt 1 pt 7 title 'Version3 (build, bundled)', 'sweep.dat' index 3 using 1:2 with linespoints lc 4 dt 1 pt 8 title 'Version4 (build, bundled)', 'sweep.dat' index 4 using 1:2 with linespoints lc 3 dt 2 pt 7 title 'Version3 (build, large)', 'sweep.dat' index 5 using 1:2 with linespoints lc 4 dt 2 pt 8 title 'Version4 (build, large)'
set title 'Speed-up against one thread'
set ylabel 'speed-up'
plot x with lines lc rgb '#606060' dt 2 title 'ideal', 'sweep.dat' index 0 using 1:3 with linespoints lc 1 dt 1 pt 5 title 'Version1 (build, bundled)', 'sweep.dat' index 1 using 1:3 with linespoints lc 2 dt 1 pt 6 title 'Version2 (build, bundled)', 'sweep.dat' index 2 using 1:3 with linespoints lc 3 dt 1 pt 7 title 'Version3 (build, bundled)', 'sweep.dat' index 3 using 1:3 with linespoints lc 4 dt 1 pt 8 title 'Version4 (build, bundled)', 'sweep.dat' index 4 using 1:3 with linespoints lc 3 dt 2 pt 7 title 'Version3 (build, large)', 'sweep.dat' index 5 using 1:3 with linespoints lc 4 dt 2 pt 8 title 'Version4 (build, large)'
set title 'Where the time goes (share of the measured median)'
unset logscale
set autoscale x
set xtics autofreq
set style data histograms
set style histogram rowstacked
set style fill solid 0.8 border -1
set boxwidth 0.8
set yrange [0:100]
set ylabel '%'
unset xlabel
set xtics rotate by -90 font ',7'
set key below
plot 'sweep.dat' index 6 using 2:xtic(1) title 'regions' lc rgb '#c04040', \
     '' index 6 using 3 title 'work' lc rgb '#4060c0', \
     '' index 6 using 4 title 'not explained' lc rgb '#b0b0b0'
unset multiplot

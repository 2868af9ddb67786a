# The zoom click's cost, stage by stage, its floor, and the memory of the two ruler bitmaps,
# against the zoom reached. Called by scripts/bench.sh with data and output set.
# Columns: zoom, click, own, layout, rulers, image, floor (ms), back out (ms), ruler memory (KiB).
set terminal pngcairo size 900,600 font "DejaVu Sans,10"
set output output
set title "Kelvo Preview: one zoom click (800x600 image window, 8.5x11 in document)"
set xlabel "zoom reached by the click"
set ylabel "time of one click, ms (median)"
set y2label "memory of the two ruler bitmaps, KiB"
set xrange [1.4:16.6]
set xtics 2,1,16
set yrange [0:*]
set y2range [0:*]
set ytics nomirror
set y2tics
set key below horizontal maxcols 3
set grid ytics
set style fill solid 0.85 border -1
set boxwidth 0.6
plot data using 1:($4+$5+$6) with boxes lc rgb "#9ecae1" title "image window repaint", \
     data using 1:($4+$5) with boxes lc rgb "#fdae6b" title "rulers rendered and repainted", \
     data using 1:4 with boxes lc rgb "#bcbddc" title "layout (scroll bars shown)", \
     data using 1:7 with linespoints lw 2 pt 7 lc rgb "#31a354" title "floor: visible pixels put once", \
     data using 1:9 axes x1y2 with linespoints lw 2 pt 5 dt 2 lc rgb "#d62728" title "ruler bitmaps' memory (right axis)"

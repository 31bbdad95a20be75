# A plain column cut of purslog.dat's fixed columns, for bench/export_ratio: the least an awk
# program does to turn the records into comma-separated rows (substr only: no trimming, no
# quoting, no code page, no checks), a yardstick for the speed rather than the same output.
#   mawk -f bench/export_reference_cut.awk purslog.dat > cut.csv
BEGIN { RS = "\r\n"; ORS = "\r\n"; OFS = "," }
NR == 1 { year = substr($0, 18, 4) }
NR <= 6 { next }
{ print year, substr($0, 2, 3), substr($0, 5, 4), substr($0, 9, 15), substr($0, 27, 24), substr($0, 54, 12),
        substr($0, 69, 12) }

# The exporter's reference: purslog.dat's fixed columns to CSV, as a short awk program
# would do it (no checks, no quoting, no code page), for bench/export_ratio.
#   mawk -f bench/export_reference_csv.awk purslog.dat > cash.csv
BEGIN { RS = "\r\n"; ORS = "\r\n"; months = "JanFebMarAprMayJunJulAugSepOctNovDec"
        print "date,amount,person,item,category" }
NR == 1 { year = substr($0, 18, 4) }
NR <= 6 { next }
{   amount = substr($0, 9, 15); sub(/^ +/, "", amount)
    person = substr($0, 27, 24); sub(/ +$/, "", person)
    item = substr($0, 54, 12); sub(/ +$/, "", item)
    category = substr($0, 69, 12); sub(/ +$/, "", category)
    printf "%s-%02d-%02d,%s,%s,%s,%s\r\n", year, (index(months, substr($0, 2, 3)) + 2) / 3, substr($0, 5, 4),
           amount, person, item, category }

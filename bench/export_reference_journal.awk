# The exporter's reference: purslog.dat's fixed columns to an hledger journal, as a short
# awk program would do it (no checks, no code page), for bench/export_ratio.
#   mawk -f bench/export_reference_journal.awk purslog.dat > cash.journal
BEGIN { RS = "\r\n"; months = "JanFebMarAprMayJunJulAugSepOctNovDec" }
NR == 1 { year = substr($0, 18, 4) }
NR <= 6 { next }
{   amount = substr($0, 9, 15); sub(/^ +/, "", amount)
    person = substr($0, 27, 24); sub(/ +$/, "", person)
    item = substr($0, 54, 12); sub(/ +$/, "", item)
    category = substr($0, 69, 12); sub(/ +$/, "", category)
    title = (person != "" && item != "") ? " " person " | " item : ((person item) != "" ? " " person item : "")
    printf "%s%s-%02d-%02d%s\n    %-38s%12s\n    %-38s%12s\n", (NR > 7 ? "\n" : ""), year,
           (index(months, substr($0, 2, 3)) + 2) / 3, substr($0, 5, 4), title,
           "expenses:" (category != "" ? category : "uncategorised"), "$" amount,
           "assets:cash", "$" (amount ~ /^-/ ? substr(amount, 2) : "-" amount) }

#!/usr/bin/env bash
# qxvsecure end to end: ciphers against the openssl command, a printer's store, the middle-server
# input record and the device-information cache over a setting record written by an independent
# Python writer and read back by a Python reader, the personal-information file reader.
set -euo pipefail
tool=$1
records=$2
bin=$(dirname "$tool")
dir=${QXV_ROOT:?}
rm -rf "$dir"
mkdir -p "$dir/driver"
cp "$bin/QXVDDPRC.QDT" "$dir/driver/"
touch "$dir/driver/QXVPSUIP.so"
"$bin/qxvadmin" add-printer "Secure Printer" --driver-dir "$dir/driver" --config-file QXVPSUIP.so \
  --file "$dir/port.prn" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }
status() { set +e; "$@" >/dev/null 2>&1; local s=$?; set -e; echo $s; }

# A key file row, read by section.
row() { awk -F= -v s="[$1]" -v k="$2" '$0==s{d=1;next} /^\[/{d=0} d && $1==k{print $2}' "$bin/QXVKEYS.INI" | tr -d '\r'; }
# SHA-256 (hex) of bytes START..START+9 of key material given as hex digits or as text.
sha_hex() { python3 -c 'import hashlib,sys; print(hashlib.sha256(bytes.fromhex(sys.argv[1])[int(sys.argv[2]):int(sys.argv[2])+10]).hexdigest())' "$1" "$2"; }
text_hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
# The stored form: AES-256-CBC with pad bytes holding the pad count minus one.
aes_expect() {  # material-hex text
  local len=${#2} pad key iv
  pad=$(( (len / 16 * 16 + 16) - len ))
  key=$(sha_hex "$1" 0)
  iv=$(sha_hex "$1" 10 | cut -c1-32)
  { printf '%s' "$2"; for _ in $(seq $pad); do printf "\\x$(printf %02x $((pad - 1)))"; done; } |
    openssl enc -e -nopad -aes-256-cbc -K "$key" -iv "$iv" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F
}

# AES under the printer's own setting (key id 1, model 5200 in the shipped model) and by key ids.
want=$(aes_expect "$(row AES 1,5200)" "pass word")
got=$("$tool" encrypt --printer "Secure Printer" "pass word")
[ "$got" = "$want" ] || fail "printer AES: $got, want $want"
[ "$("$tool" encrypt --key-id 1 --model-id 5200 "pass word")" = "$want" ] || fail "key id form differs"
[ "$("$tool" decrypt --printer "Secure Printer" "$got")" = "pass word" ] || fail "decrypt"
[ "$("$tool" encrypt --key-id 7 --model-id 1 "x")" = "$(aes_expect "$(row AES -1)" x)" ] || fail "end row"
digits=$(row Default Key)
[ "$("$tool" encrypt --key-id 0 "twenty characters!!!")" = "$(aes_expect "$(text_hex "$digits")" "twenty characters!!!")" ] ||
  fail "default key"

# DES with the legacy provider.
deskey=$(row DES 1,0)
want=$({ printf 'secret'; printf '+%.0s' $(seq 58); printf '\x08%.0s' $(seq 8); } |
  openssl enc -e -nopad -des-ecb -provider legacy -provider default -K "$deskey" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F)
got=$("$tool" encrypt --des --key-id 1 secret)
[ "$got" = "$want" ] || fail "DES: $got, want $want"
[ "$("$tool" decrypt --des --key-id 1 "$got")" = "secret" ] || fail "DES decrypt"
[ "$(status "$tool" encrypt --des --key-id 1 'a+b')" = 2 ] || fail "DES took a text it would cut"

# Damaged ciphers and wrong usage.
[ "$(status "$tool" decrypt --key-id 1 "${got:0:30}")" = 2 ] || fail "a cut cipher was read"
[ "$(status "$tool" decrypt --key-id 1 00112233445566778899AABBCCDDEEFF)" = 2 ] || fail "a foreign cipher was read"
[ "$(status "$tool" decrypt --key-id 1 XYZ)" = 2 ] || fail "hex"
[ "$(status "$tool" encrypt --aes --des x)" = 1 ] || fail "usage"
[ "$(status "$tool" frobnicate)" = 1 ] || fail "usage"
empty=$("$tool" encrypt --key-id 1 "")
[ "${#empty}" -eq 32 ] || fail "empty text gives $empty"
[ "$("$tool" decrypt --key-id 1 "$empty")" = "" ] || fail "empty text"

# Without the key file nothing is enciphered.
mkdir -p "$dir/nokeys"
cp "$tool" "$dir/nokeys/"
[ "$(LD_LIBRARY_PATH=$bin status "$dir/nokeys/qxvsecure" encrypt --key-id 1 x)" = 2 ] || fail "encrypted without keys"

# The store: nothing stored yet, passwords shown only as cipher sizes.
out=$("$tool" store --printer "Secure Printer")
grep -q '^complete no$' <<<"$out" || fail "empty store"
grep -q '^user password (cipher, 0 bytes)$' <<<"$out" || fail "store listing: $out"
grep -q '^authentication server 1$' <<<"$out" || fail "defaults"

# The middle-server record and the cache.
python3 "$records" write "$dir/setting.bin"
"$tool" interim rebuild --printer "Secure Printer" "$dir/setting.bin" | grep -q '^fields 12$' || fail "rebuild"
# Without the field definitions cached, no text or number answer can be told from a password.
show=$("$tool" interim show --printer "Secure Printer")
grep -q '^  text (cipher, [1-9][0-9]* bytes)$' <<<"$show" || fail "an answer of an unknown field shown: $show"
! grep -q 'hello\|s3cret\|4711' <<<"$show" || fail "an answer of an unknown field shown: $show"
"$tool" controlinfo save --printer "Secure Printer" "$dir/setting.bin" --revision 6 >/dev/null || fail "save"
show=$("$tool" interim show --printer "Secure Printer")
grep -q '^entries 10$' <<<"$show" || fail "entries: $show"
grep -q '^entry 0 id "F-NAME" kind 1$' <<<"$show" || fail "entry 0"
grep -q '^  text "hello"$' <<<"$show" || fail "text"
grep -q '^  number -42$' <<<"$show" || fail "number"
grep -q 'year 2024 month 2 day 29 hour 7 minute 5 tzhour 5 tzminute 30$' <<<"$show" || fail "date: $show"
grep -q '^  choice 2$' <<<"$show" || fail "choice"
grep -q '^  item "LETTER" matched 1$' <<<"$show" || fail "list"
grep -q '^  text "Printing is logged"$' <<<"$show" || fail "message"
# Answers of password fields: only the size of their cipher, never the text.
grep -A1 '^entry 8 id "F-PASS" kind 1$' <<<"$show" | grep -q '^  text (cipher, [1-9][0-9]* bytes)$' ||
  fail "password text: $show"
grep -A1 '^entry 9 id "F-PIN" kind 2$' <<<"$show" | grep -q '^  number (cipher, [1-9][0-9]* bytes)$' ||
  fail "password number: $show"
! grep -q 's3cret\|4711' <<<"$show" || fail "a password answer in the clear: $show"
"$tool" interim show --printer "Secure Printer" --tmp | grep -q '^entries 10$' || fail "tmp"
head -c 1000 "$dir/setting.bin" > "$dir/short.bin"
[ "$(status "$tool" interim rebuild --printer "Secure Printer" "$dir/short.bin")" = 2 ] || fail "short record"

"$tool" controlinfo save --printer "Secure Printer" "$dir/setting.bin" --revision 7 | grep -q 'revision 7' ||
  fail "save"
load=$("$tool" controlinfo load --printer "Secure Printer" -o "$dir/loaded.bin")
grep -q '^count 12$' <<<"$load" || fail "load: $load"
grep -q '^revision 7$' <<<"$load" || fail "revision"
python3 "$records" check-load "$dir/loaded.bin"

# The personal-information file reader in code page 1252.
printf '[PersonalInfo]\r\nUserPass = "p\xe4ss"\r\n' > "$dir/p.ini"
[ "$("$tool" ini "$dir/p.ini" PersonalInfo UserPass --codepage 1252)" = "päss" ] || fail "ini value"
[ "$(status "$tool" ini "$dir/p.ini" Other UserPass)" = 2 ] || fail "ini section"
[ "$(status "$tool" ini "$dir/p.ini" PersonalInfo Nothing)" = 2 ] || fail "ini key"
echo "qxvsecure ok"

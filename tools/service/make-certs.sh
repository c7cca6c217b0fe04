#!/usr/bin/env bash
# Makes a local certificate authority and a certificate for 127.0.0.1 / localhost signed by it,
# for running the game web service on this machine:
#   DIR/ca.pem          the authority the game trusts (its CA bundle)
#   DIR/ca-key.pem      the authority's key
#   DIR/server.pem      the service's certificate (subjectAltName IP:127.0.0.1, DNS:localhost)
#   DIR/server-key.pem  the service's key
# Files already there are kept while the certificate still verifies against the authority and is
# valid for at least another day; otherwise all four are made anew.
set -euo pipefail

if [[ $# -ne 1 || -z "$1" ]]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1
command -v openssl >/dev/null || { echo "make-certs: the openssl program is missing (apt-get install openssl)" >&2; exit 1; }

ca=$dir/ca.pem ca_key=$dir/ca-key.pem cert=$dir/server.pem key=$dir/server-key.pem

if [[ -s $ca && -s $ca_key && -s $cert && -s $key ]] &&
   openssl verify -CAfile "$ca" "$cert" >/dev/null 2>&1 &&
   openssl x509 -in "$cert" -noout -checkend 86400 >/dev/null 2>&1 &&
   openssl x509 -in "$ca" -noout -checkend 86400 >/dev/null 2>&1; then
  exit 0
fi

mkdir -p "$dir"
work=$(mktemp -d "$dir/.make-certs.XXXXXX")
trap 'rm -rf "$work"' EXIT
umask 077

cat >"$work/ca.ext" <<'EXT'
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
EXT
cat >"$work/server.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/ca-key.pem" 2>/dev/null
openssl req -new -x509 -key "$work/ca-key.pem" -sha256 -days 3650 \
  -subj "/O=Encore local/CN=Encore local service authority ($(hostname 2>/dev/null || echo host))" \
  -extensions v3_ca -config <(printf '[req]\ndistinguished_name=dn\n[dn]\n[v3_ca]\n%s\n' "$(cat "$work/ca.ext")") \
  -out "$work/ca.pem"

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/server-key.pem" 2>/dev/null
openssl req -new -key "$work/server-key.pem" -subj "/O=Encore local/CN=127.0.0.1" -out "$work/server.csr"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca-key.pem" -CAcreateserial \
  -sha256 -days 825 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

openssl verify -CAfile "$work/ca.pem" "$work/server.pem" >/dev/null

chmod 644 "$work/ca.pem" "$work/server.pem"
chmod 600 "$work/ca-key.pem" "$work/server-key.pem"
mv -f "$work/ca-key.pem" "$ca_key"
mv -f "$work/ca.pem" "$ca"
mv -f "$work/server-key.pem" "$key"
mv -f "$work/server.pem" "$cert"
echo "make-certs: made a local authority $ca and a certificate for 127.0.0.1 in $dir"

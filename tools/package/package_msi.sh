#!/bin/sh
# Builds the Windows Installer package from a linked meludora.exe:
#   package_msi.sh <python> <marker-section> <meludora.exe> <icon.ico> <version> <service-url> <work-dir> <out.msi>
# The exe is copied into <work-dir> with its installer-type marker set to "MSI" and signed; that copy
# is what the package installs under Program Files\MELUDORA. The package is signed after it is built.
#
# Signing (osslsigncode, Authenticode), from the environment:
#   MELUDORA_SIGN_PKCS12         PKCS#12 file with the code-signing key and its certificate chain;
#                                without it both files ship unsigned (said in one line)
#   MELUDORA_SIGN_PASSWORD_FILE  file whose first line is that file's password, or
#   MELUDORA_SIGN_PASSWORD       the password itself
#   MELUDORA_SIGN_TIMESTAMP_URL  RFC 3161 time-stamping server; without it the signatures carry no
#                                time stamp and stop verifying when the certificate expires
# Identifiers and time, from the environment:
#   MELUDORA_MSI_PRODUCT_CODE, MELUDORA_MSI_PACKAGE_CODE  GUIDs to use instead of fresh ones
#   SOURCE_DATE_EPOCH            the package's times; by default the time of the source tree's last commit
#                                (the clock's, said in one line, outside a git checkout)
set -eu
usage="usage: $0 <python> <marker-section> <meludora.exe> <icon.ico> <version> <service-url> <work-dir> <out.msi>"
[ $# -eq 8 ] || { echo "$usage" >&2; exit 2; }
python=$1 section=$2 exe=$3 icon=$4 version=$5 service_url=$6 work=$7 out=$8
here=$(cd "$(dirname "$0")" && pwd)
upgrade_code="{25198482-4D8D-4D57-BE38-D29B4F3234ED}"

for tool in wixl msibuild; do
  command -v $tool >/dev/null || { echo "$tool not found (Debian packages: wixl, msitools)" >&2; exit 1; }
done
if [ -n "${MELUDORA_SIGN_PKCS12:-}" ]; then
  command -v osslsigncode >/dev/null || { echo "osslsigncode not found (Debian package: osslsigncode)" >&2; exit 1; }
  [ -r "$MELUDORA_SIGN_PKCS12" ] || { echo "cannot read the signing certificate $MELUDORA_SIGN_PKCS12" >&2; exit 1; }
fi

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || true)}
case $epoch in
  ''|*[!0-9]*)
    echo "the package's times come from the clock: no SOURCE_DATE_EPOCH and no commit to take them from"
    epoch=$(date +%s) ;;
esac
fresh_guid() { "$python" -c 'import uuid; print("{%s}" % str(uuid.uuid4()).upper())'; }
product_code=${MELUDORA_MSI_PRODUCT_CODE:-$(fresh_guid)}
package_code=${MELUDORA_MSI_PACKAGE_CODE:-$(fresh_guid)}

rm -rf "$work"
mkdir -p "$work" "$(dirname "$out")"
out_abs=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
# sign <in> <out> [options]: an Authenticode signature (SHA-256) with the given certificate. A
# password given itself goes in on standard input: on the command line it would show in the process list.
sign() {
  in=$1 signed=$2
  shift 2
  set -- -pkcs12 "$MELUDORA_SIGN_PKCS12" -h sha256 -n MELUDORA -i "$service_url" "$@" -in "$in" -out "$signed"
  [ -z "${MELUDORA_SIGN_TIMESTAMP_URL:-}" ] || set -- "$@" -ts "$MELUDORA_SIGN_TIMESTAMP_URL"
  if [ -n "${MELUDORA_SIGN_PASSWORD_FILE:-}" ]; then
    osslsigncode sign "$@" -readpass "$MELUDORA_SIGN_PASSWORD_FILE" >/dev/null
  elif [ -n "${MELUDORA_SIGN_PASSWORD:-}" ]; then
    printf '%s\n' "$MELUDORA_SIGN_PASSWORD" | osslsigncode sign "$@" -readpass - >/dev/null
  else
    osslsigncode sign "$@" >/dev/null
  fi
}

"$python" "$here/set_marker.py" --section "$section" "$exe" "$work/meludora.exe" MSI
if [ -n "${MELUDORA_SIGN_PKCS12:-}" ]; then
  sign "$work/meludora.exe" "$work/meludora.signed.exe"
  mv "$work/meludora.signed.exe" "$work/meludora.exe"
fi
cp "$icon" "$work/icon.ico"
cp "$here/meludora.wxs" "$work/meludora.wxs"
# The cabinet records the files' times.
touch -d "@$epoch" "$work/meludora.exe" "$work/icon.ico"
(cd "$work" && wixl -a x64 -D Version="$version" -D ProductCode="$product_code" -D ServiceUrl="$service_url" \
    -D ExePath=meludora.exe -D IconPath=icon.ico -o "$out_abs.tmp" meludora.wxs)

# What wixl cannot say, written into its tables:
# - a rebuild of the installed version replaces it too: the upgrade row includes its maximum
#   (attributes 513: migrate features 1 + include maximum 512; as the attributes are part of the
#   row's key, the row is replaced);
# - ARPINSTALLLOCATION is set by an immediate action once the folders are resolved (type 51, right
#   after CostFinalize), not by a deferred one after the installation;
# - the runtime check's properties are secure: passed to the installation's server side;
# - the package code (the summary's revision number) is this build's.
secure="WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;WEBVIEW2_MACHINE_RUNTIME;WEBVIEW2_USER_RUNTIME;SKIP_WEBVIEW2_CHECK"
msibuild "$out_abs.tmp" \
  -q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'" \
  -q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`)
      VALUES ('$upgrade_code', '$version', 513, 'WIX_UPGRADE_DETECTED')" \
  -q "UPDATE \`CustomAction\` SET \`Type\` = 51 WHERE \`Action\` = 'SetARPINSTALLLOCATION'" \
  -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 1001 WHERE \`Action\` = 'SetARPINSTALLLOCATION'" \
  -q "UPDATE \`Property\` SET \`Value\` = '$secure' WHERE \`Property\` = 'SecureCustomProperties'"
msibuild "$out_abs.tmp" -s MELUDORA meludora "x64;1033" "$package_code"
"$python" "$here/msi_summary_times.py" "$out_abs.tmp" "$epoch"

if [ -n "${MELUDORA_SIGN_PKCS12:-}" ]; then
  # The extended signature covers the package's storage metadata too.
  sign "$out_abs.tmp" "$out_abs.signed" -add-msi-dse
  mv "$out_abs.signed" "$out_abs.tmp"
else
  echo "$(basename "$out") and its meludora.exe ship unsigned: no signing certificate (MELUDORA_SIGN_PKCS12)"
fi
mv "$out_abs.tmp" "$out_abs"

#!/usr/bin/env bash
# The main job: builds the project, starts the reference server on loopback with a fresh database
# and one account, then lets the replacement host log in, start again (the saved account logs in
# automatically, its cookies checked by the server), encrypt and decrypt a text under the account
# key, back up its profile and the notification program's reminder accounts, restore them into a
# second profile of another application-data folder (a second machine) and compare the files, and
# log out; each step prints the plug-in's events.
# Then scripts drive the plug-in's windows: a second account registers and the first logs in
# (a wrong password, then the right one), an ended session asks for the password, and a fourth
# wrong try asks for a picture code; a screenshot of each window goes to build/demo/windows/.
# Last, a plain run with the host calls it recorded and the logs the plug-in wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$root/build}
seconds=${NIMBO_DEMO_SECONDS:-3}
email=${NIMBO_DEMO_EMAIL:-reader@example.test}
password=${NIMBO_DEMO_PASSWORD:-demo password 1}

"$root/scripts/build.sh" nimbo-host DovezIduve3 orb-server NimboNotify SignHelper

demo="$build/demo"
appdata="$demo/appdata"
serverdata="$demo/orb-server"
appdata2="$demo/appdata-second"
profile="$demo/profile"
profile2="$demo/profile-second"
rm -rf "$appdata" "$serverdata" "$appdata2" "$profile" "$profile2"
mkdir -p "$appdata/nimbo" "$serverdata" "$appdata2/nimbo"
host=("$build/bin/nimbo-host" --appdata "$appdata")

echo "== orb-server on loopback with a fresh database and the account $email"
printf '%s\n' "$password" | "$build/bin/orb-server" adduser --data "$serverdata" "$email"
config="$appdata/nimbo/nimbo-config.ini"
"$build/bin/orb-server" --data "$serverdata" --http-port 0 --https-port 0 \
  --client-config "$config" >"$demo/orb-server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [[ -s "$config" ]] && break
  sleep 0.1
done
[[ -s "$config" ]] || { cat "$demo/orb-server.log"; echo "orb-server did not start" >&2; exit 1; }
grep -E '^(AccountServer|PasswordCheckServer|DataServer)=' "$config"

echo
echo "== nimbo-host logs in as $email (the password on standard input)"
printf '%s\n' "$password" | "${host[@]}" login "$email"

echo
echo "== nimbo-host starts again: the saved account logs in automatically, without a password"
"${host[@]}" status

echo
echo "== The saved accounts, as the browser lists them through the plug-in's application"
"${host[@]}" accounts

echo
echo "== login.ini keeps the cookies sealed (Base64 of protected data, no Q= or T= in sight)"
grep -E '^(QT|Q|T)=' "$appdata/nimbo/login.ini" | head -3 | cut -c1-60 | sed 's/$/.../'

echo
echo "== A text encrypted and decrypted under the account key"
encrypted=$("${host[@]}" encrypt notes "a line only this account can read")
echo "$encrypted"
tagged=$(sed -n 's/^Encrypted: //p' <<<"$encrypted")
"${host[@]}" decrypt notes "$tagged"

# The notification program is installed where the plug-in looks for it, as its installer would.
install_notifier() {
  mkdir -p "$1/OrbNotify/Bin"
  ln -sf "$build/bin/NimboNotify" "$1/OrbNotify/Bin/NimboNotify"
}

echo
echo "== nimbo-host backs up its profile and the notification program its reminder accounts"
mkdir -p "$profile"
install_notifier "$appdata"
"${host[@]}" --profile "$profile" backup favorites options passwords
printf 'Demo page\thttps://demo.example/%s\n' "$(date +%s)" >>"$profile/favorites.txt"
printf '[Demo]\nStartedAt=%s\n' "$(date +%s)" >>"$profile/options.ini"
"${host[@]}" --profile "$profile" backup
echo "The password manager module the browser loaded, signed, from the application-data folder:"
ls "$appdata/nimbo/apps/SignHelper"

echo
echo "== A second machine: another application-data folder and profile, the same account"
cp "$config" "$appdata2/nimbo/nimbo-config.ini"
host2=("$build/bin/nimbo-host" --appdata "$appdata2" --profile "$profile2")
printf '%s\n' "$password" | "${host2[@]}" login "$email" | tail -1
install_notifier "$appdata2"
for category in favorites options passwords reminders; do
  "${host2[@]}" restore "$category" | grep -v '^event '
done

echo
echo "== The restored files equal the originals, byte for byte"
for file in favorites.txt options.ini passwords.txt; do
  if cmp -s "$profile/$file" "$profile2/$file"; then
    echo "$file: equal ($(wc -c <"$profile/$file") bytes)"
  else
    echo "$file: DIFFERENT" >&2
    exit 1
  fi
done
reminders=$(dirname "$appdata"/OrbNotify/Data/User/*/Accounts.txt)
reminders2="$appdata2/OrbNotify/Data/User/$(basename "$reminders")"
if cmp -s "$reminders/Accounts.txt" "$reminders2/Accounts.txt"; then
  echo "reminder accounts: equal ($(wc -c <"$reminders/Accounts.txt") bytes)"
else
  echo "reminder accounts: DIFFERENT" >&2
  exit 1
fi
echo "The saved passwords travel sealed under the account key:"
cut -f1,3 "$profile2/passwords.txt" | sed -n 2p

echo
echo "== nimbo-host logs out"
"${host[@]}" logout
"${host[@]}" status

echo
echo "== Through the windows, driven by scripts: a second account registers, the first logs in"
shots="$demo/windows"
second=${NIMBO_DEMO_SECOND_EMAIL:-second@example.test}
rm -rf "$shots"
mkdir -p "$shots"
cat >"$demo/register-and-login.drive" <<SCRIPT
# A second account registers on the registration page; the login that follows closes the window.
show enrol
type email $second
type password second secret 2
type confirm second secret 2
shot $shots/registration.png
click submit
wait OnEnrol_End 60
wait OnLogin_End 60
# The first account logs in on the login page: a wrong password first, then the right one.
show login
type account $email
shot $shots/login.png
type password not the password
click submit
wait OnLogin_End 60
shot $shots/login-failed.png
type password $password
key Enter
wait OnLogin_End 60
SCRIPT
"${host[@]}" drive "$demo/register-and-login.drive"

echo
echo "== The server ends the account's sessions: at the next start the plug-in asks for the password"
"$build/bin/orb-server" revoke --data "$serverdata" "$email"
cat >"$demo/verify.drive" <<SCRIPT
type password $password
shot $shots/password-verify.png
click ok
wait OnLogin_End 60
SCRIPT
"${host[@]}" drive "$demo/verify.drive"

echo
echo "== Three wrong passwords for the second account: the fourth try asks for a picture code"
{
  echo "show login $second"
  for _ in 1 2 3; do
    echo "type password wrong guess"
    echo "click submit"
    echo "wait OnLogin_End 60"
  done
  echo "type password wrong guess"
  echo "click submit"
  echo "# The code box comes with the server's picture; the demo cannot read it and cancels."
  echo "type code ABCD"
  echo "shot $shots/picture-code.png"
  echo "click cancel"
  echo "wait OnLogin_End 60"
  echo "shot $shots/login-after-picture-code.png"
} >"$demo/picture-code.drive"
"${host[@]}" drive "$demo/picture-code.drive"
echo "Screenshots of each window in $shots:"
ls "$shots"

echo
echo "== nimbo-host runs the plug-in for $seconds seconds"
"${host[@]}" --record "$demo/host-calls.txt" run --seconds "$seconds"

echo
echo "== Host-table calls the plug-in made in that run (recorded in $demo/host-calls.txt)"
cat "$demo/host-calls.txt"

echo
echo "== Diagnostic log"
cat "$appdata"/nimbo/apps/logs/DovezIduve3*.log 2>/dev/null || echo "(empty)"

echo
echo "== Daily log, each byte complemented back"
for file in "$appdata"/nimbo/extensions/favorites/log/orblog_*.log; do
  [[ -e "$file" ]] || continue
  echo "$file:"
  perl -0777 -ne 'print ~$_' "$file"
done

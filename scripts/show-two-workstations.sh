#!/usr/bin/env bash
# Two workstations on one database server, shown under a virtual display: a throw-away
# PostgreSQL cluster on 127.0.0.1, two copies of the program as two users (each with a HOME,
# data folder and settings of its own, both set to the server in their machine settings, the
# password in each user's ~/.pgpass), both logged on; one receives a batch into the vault
# while the other processes the dealers' purchase orders. Screenshots go to OUTDIR.
#   scripts/show-two-workstations.sh [OUTDIR] [BRLMB]
# Needs Debian's postgresql-15, xvfb, x11-utils, xdotool, imagemagick and openbox. Run as root, the
# server runs as the postgres account.
set -euo pipefail

out=$(realpath -m "${1:-show-two-workstations}")
here=$(cd "$(dirname "$0")/.." && pwd)
brlmb=$(realpath "${2:-$here/build/dev/bin/brlmb}")
pgbin=/usr/lib/postgresql/15/bin
mkdir -p "$out"
work=$(mktemp -d /tmp/brl-show.XXXXXX)
chmod 755 "$work"
declare -a pids=()

cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

as_pg() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# --- the server ---------------------------------------------------------------------------
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/pg"
printf '%s\n' "$password" > "$work/pg/pw"
[ "$(id -u)" = 0 ] && chown -R postgres "$work/pg"
as_pg "$pgbin/initdb" -D "$work/pg/data" -U brl --pwfile="$work/pg/pw" \
  --auth-host=scram-sha-256 --auth-local=reject --encoding=UTF8 --locale=C --no-sync >/dev/null
rm -f "$work/pg/pw"
as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w -t 60 \
  -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$work/pg" start >/dev/null
server="postgresql://brl@127.0.0.1:$port"
PGPASSWORD=$password psql -q "$server/postgres" -c "CREATE DATABASE agency" >/dev/null
sql() { PGPASSWORD=$password psql -q -v ON_ERROR_STOP=1 "$server/agency" "$@"; }
echo "server: brl@127.0.0.1:$port/agency"

# --- two workstations: a HOME, a data folder and machine settings each ---------------------
workstation() { # name
  local home="$work/$1"
  mkdir -p "$home/data" "$home/share/Qel" "$home/config" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '127.0.0.1:%s:agency:brl:%s\n' "$port" "$password" > "$home/.pgpass"
  chmod 600 "$home/.pgpass"
  # The setting Maintenance > Database... writes, in the settings file's own form.
  cat > "$home/share/Qel/Machine.ini" <<EOF
[Software/Qel/brlmb/Database]
Kind=server
Host=127.0.0.1
Port=$port
Database=agency
User=brl
TLS=disable
RootCertificate=
ClientCertificate=
ClientKey=
EOF
}
workstation ws1
workstation ws2

run_copy() { # name -> starts the program as that workstation's user on the shared display
  local home="$work/$1"
  env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$home" XDG_DATA_HOME="$home/share" \
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" BRLMB_APPDIR="$home/data" \
    LANG=C.UTF-8 "$brlmb" >"$home/out.log" 2>&1 &
  pids+=($!)
}

shot() { import -window root "$out/$1.png"; echo "saved $out/$1.png"; }
window_of() { # title pattern, nth (1-based) -> window id
  xdotool search --sync --onlyvisible --name "$1" | sed -n "${2:-1}p"
}
keys() { xdotool key --delay 120 "$@"; }
typed() { xdotool type --delay 40 "$1"; }
# A box the log-on may show (work on host files left over) is answered with its OK button.
dismiss_box() {
  local box
  box=$(xdotool search --onlyvisible --name "^BR Ri-Zevu Razoza$" 2>/dev/null | tail -1 || true)
  if [ -n "$box" ]; then xdotool windowactivate --sync "$box" 2>/dev/null || true; keys Return; sleep 1; fi
}

show() {
  command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & pids+=($!); sleep 0.5; }

  # Workstation 1 starts first on the empty server: a new installation, so its first log-on
  # makes the first account (ANNA) and the eleven tables on the server.
  run_copy ws1
  sleep 4
  logon=$(window_of "User Logon")
  xdotool windowactivate --sync "$logon"
  typed "anna"; keys Tab; typed "anna-pass-1"; keys Tab; typed "anna-pass-1"; keys Return
  sleep 3
  dismiss_box
  shot 1-first-workstation-logged-on

  # The agency's stock as the server holds it: a series tracked item by item, a dealer with
  # two purchase orders and a vault batch of 2,000 plates. A second clerk (BOB) with ANNA's password, for the show.
  sql <<'EOF'
INSERT INTO bragency (type, qelcode, name, address1, city, state, zip)
  VALUES ('A', 'VLT1', 'BRASTIA STATE VAULT', '1 STATE ST', 'CAPITAL', 'BR', '10001');
INSERT INTO brdealer (qelcode, name, address1, city, state, zip, vaultid)
  VALUES ('CMF1', 'MILLBRACK MOTORS', '12 MAIN ST', 'MILLBRACK', 'BR', '10002', 1),
         ('CMF2', 'ASHFORD HOLLOW AUTO SALES', '7 RIVER RD', 'ASHFORD', 'BR', '10003', 1);
INSERT INTO ivtplate (ivdescription, ivtype, ivtagtype, ivtagcode, ivcounty, ivbegintemplate, ivendtemplate)
  VALUES ('COMMERCIAL PLATES', 'D', 'CP', 'CP', 0, 'C999999', 'C999999');
INSERT INTO ivmaster (templateid, agencyid, ivserialbeg, ivserialend, ivcount, ivavailable,
                      ivrcvddate, ivmoddate, ivclerk, ivcounty)
  VALUES (1, 1, 'C100000', 'C101999', 2000, 2000, current_date, current_date, 'ANNA', 0);
INSERT INTO ivdetail (ivmasterid, ivgroupid, ivserial, ivstat, ivrcvddate, ivmoddate, ivclerk)
  SELECT 1, -1, 'C' || (100000 + g), 'A', current_date, current_date, 'ANNA'
  FROM generate_series(0, 1999) g;
INSERT INTO clerks (clerkid, passwordhash) SELECT 'BOB', passwordhash FROM clerks WHERE clerkid = 'ANNA';
EOF
  # Two purchase orders, as the host's order file leaves them.
  sql -c "INSERT INTO ivorders (dealerid, ponum, cmf, ivtemplateid, ivdescription, ivtagcode, orderqty, shipqty, backorderqty, orderdate, orderchangeflag)
          VALUES (1, 'PO1001', 'CMF1', 1, 'COMMERCIAL PLATES', 'CP', 150, 0, 0, current_date, 'N'),
                 (2, 'PO1002', 'CMF2', 1, 'COMMERCIAL PLATES', 'CP', 300, 0, 0, current_date, 'N')"

  # Workstation 2, another user on the same server, logs on as BOB.
  run_copy ws2
  sleep 4
  logon=$(window_of "User Logon")
  xdotool windowactivate --sync "$logon"
  typed "bob"; keys Tab; typed "anna-pass-1"; keys Return
  sleep 3
  dismiss_box
  mains=$(xdotool search --onlyvisible --name "Qel - Brastia Ri-Zevu Razoza")
  w1=$(echo "$mains" | sed -n 1p); w2=$(echo "$mains" | sed -n 2p)
  # Each copy fills the screen: each is shown in turn, in front.
  shot 2-second-workstation-logged-on

  # Workstation 1 (ANNA): Inventory > Vault, Receive a batch of 1,000 plates.
  xdotool windowactivate --sync "$w1"
  keys alt+i v; sleep 2
  keys alt+r; sleep 2
  keys alt+b; typed "C200000"; keys alt+e; typed "C200999"; keys alt+q; typed "1000"; keys Tab; sleep 1
  shot 3-receiving-on-workstation-1

  # Workstation 2 (BOB): Inventory > Dealer, Purchase Orders, select all.
  xdotool windowactivate --sync "$w2"
  keys alt+i d; sleep 2
  xdotool mousemove 294 132 click 1; sleep 1
  # Both dealers' orders: the first row, then the last with Shift.
  xdotool mousemove 145 208 click 1; xdotool keydown shift mousemove 110 226 click 1 keyup shift
  sleep 1
  shot 4-orders-on-workstation-2

  # Both at once: ANNA saves the new batch while BOB processes the orders.
  xdotool windowactivate --sync "$w1"; keys alt+s
  xdotool windowactivate --sync "$w2"; keys alt+p
  sleep 6
  xdotool windowactivate --sync "$w2"; sleep 1
  shot 5-workstation-2-after-processing
  xdotool windowactivate --sync "$w1"; sleep 1
  shot 6-workstation-1-after-receiving

  sql -c "SELECT ivstat, ivmasterid, ivdealerid, count(*) FROM ivdetail GROUP BY 1, 2, 3 ORDER BY 1, 2, 3" \
      -c "SELECT ivaction, ivclerk, count(*) FROM ivhistry GROUP BY 1, 2 ORDER BY 1, 2" \
      -c "SELECT masterid_count FROM (SELECT count(*) AS masterid_count FROM ivmaster) m" \
      -c "SELECT ivmasterid, ivdealerid, ivserialbeg, ivserialend, ivcount, ivavailable, ivclerk FROM ivgroups ORDER BY groupidcode" \
      -c "SELECT ponum, orderqty, shipqty FROM ivorders ORDER BY idcode" | tee "$out/tables.txt"
}

# A display of its own (the first free number from 90).
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
show

#!/usr/bin/env bash
# A PostgreSQL server for a whole test run, for test programs that cannot start one themselves (the
# Windows build under wine): a new cluster in a temporary folder (which the unprivileged server can reach
# wherever the build is), listening on 127.0.0.1 only (a free port, passwords
# checked; no Unix socket), superuser "postgres" with a new random password. FOLDER/server then
# holds the port and that password, one a line, for TPostgresServer (ZY_TEST_POSTGRES). Run as "nobody"
# when run as root (the server refuses root). Never the machine's own server. Debian: postgresql.
#   postgres-fixture.sh start FOLDER   (FOLDER is made anew)
#   postgres-fixture.sh stop FOLDER    (stops the server, removes its cluster and FOLDER)
# The server also stops by itself when the process that ran "start" (CTest) is gone, so a run that is
# killed leaves no server behind.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 start|stop FOLDER" >&2; exit 2; }
action=$1
folder=$2

binaries=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k5 -n | tail -n 1)
[ -n "$binaries" ] && [ -x "$binaries/pg_ctl" ] ||
    { echo "no PostgreSQL server under /usr/lib/postgresql (Debian: postgresql)" >&2; exit 1; }

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

stop() {
    if [ -f "$folder/cluster" ]; then
        local cluster
        cluster=$(cat "$folder/cluster")
        if [ -f "$cluster/data/postmaster.pid" ]; then
            as_server "$binaries/pg_ctl" -D "$cluster/data" -w -s -t 20 -m immediate stop || true
        fi
        case $cluster in /tmp/zy-team-server.*) rm -rf "$cluster" ;; esac
    fi
    rm -rf "$folder"
}

case $action in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop FOLDER" >&2
    exit 2
    ;;
esac

stop # whatever an earlier run left
trap 'status=$?; [ $status -eq 0 ] || stop' EXIT
mkdir -p "$folder"
cluster=$(mktemp -d /tmp/zy-team-server.XXXXXX)
printf '%s\n' "$cluster" >"$folder/cluster"
if [ "$(id -u)" -eq 0 ]; then chown nobody: "$cluster"; fi
chmod 700 "$cluster"
password=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
as_server sh -c 'umask 077; printf "%s\n" "$1" >"$2"' sh "$password" "$cluster/superuser-password"
as_server "$binaries/initdb" -D "$cluster/data" -U postgres --pwfile "$cluster/superuser-password" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --no-sync --no-instructions >"$cluster/initdb.log" 2>&1 ||
    { cat "$cluster/initdb.log" >&2; exit 1; }
rm -f "$cluster/superuser-password"

# A free port can be taken by another program between the look and the start: a few tries.
started=""
for attempt in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if as_server "$binaries/pg_ctl" -D "$cluster/data" -w -s -t 30 -l "$cluster/server.log" \
        -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=40 -c shared_buffers=16MB" \
        start; then
        started=yes
        break
    fi
done
[ -n "$started" ] || { cat "$cluster/server.log" >&2; exit 1; }

# Stopped with the run even when it never gets to "stop": a watcher of the process that started it,
# which leaves alone a cluster stopped already and FOLDER once a later run has it.
watched=$PPID
setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -f "$3/data/postmaster.pid" ]; do sleep 2; done
                if [ -f "$3/data/postmaster.pid" ] && [ "$(cat "$2/cluster" 2>/dev/null)" = "$3" ]; then
                    exec bash "$0" stop "$2"
                fi' "$0" "$watched" "$folder" "$cluster" </dev/null >/dev/null 2>&1 &

umask 077
printf '%s\n%s\n' "$port" "$password" >"$folder/server.tmp"
mv "$folder/server.tmp" "$folder/server"
echo "PostgreSQL for the run on 127.0.0.1:$port ($binaries)"

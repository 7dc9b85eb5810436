#!/usr/bin/env bash
# Runs a command with a private PostgreSQL cluster for the enterprise tests:
#   scripts/postgres.sh COMMAND [ARGUMENTS...]
# The cluster lives in a temporary folder, listens only on a socket in that
# folder, and is stopped and removed when the command ends, fails or is
# interrupted.  GEODB_TEST_POSTGRES tells the tests how to reach it (a libpq
# connection string).  When GEODB_TEST_POSTGRES is set already, that server
# is used and nothing is started.
set -euo pipefail

if [ -n "${GEODB_TEST_POSTGRES:-}" ]; then
  exec "$@"
fi

bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "postgres: PostgreSQL 15 is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

# The server refuses to run as root: as root, run it as a system user made
# for the purpose.
run=()
if [ "$(id -u)" -eq 0 ]; then
  owner=geodb-test
  id "$owner" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
  run=(runuser -u "$owner" --)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/geodb-pg.XXXXXX")
chmod 755 "$dir"
[ ${#run[@]} -eq 0 ] || chown "$owner" "$dir"
started=0

stop() {
  if [ "$started" -eq 1 ]; then
    "${run[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
child=
# A signal ends the command too; the cluster then goes with the script.
finish() {
  [ -z "$child" ] || kill -TERM "$child" 2>/dev/null || true
  exit "$1"
}
trap stop EXIT
trap 'finish 130' INT
trap 'finish 143' TERM

"${run[@]}" "$bin/initdb" -D "$dir/data" -U geodb -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
# The superuser logs in without a password over the private socket; every
# other role needs its password, so that failed logins can be tested.
cat >"$dir/data/pg_hba.conf" <<'HBA'
local all geodb trust
local all all scram-sha-256
HBA
# 8 readers and 2 writers per test, several tests at once.
started=1
"${run[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
  -o "-k $dir -c listen_addresses= -c port=5432 -c max_connections=400 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
  start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }

# The server runs in a session of its own, so a script killed outright
# (SIGKILL, which no trap sees) would leave it running: a detached watcher
# stops it and removes the folder once this script is gone.
watch() {
  while kill -0 "$1" 2>/dev/null; do sleep 1; done
  "${run[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
setsid bash -c "$(declare -f watch); $(declare -p run bin dir); watch $$" </dev/null >/dev/null 2>&1 &

export GEODB_TEST_POSTGRES="host=$dir port=5432 user=geodb dbname=postgres"
echo "postgres: private cluster at $dir" >&2
# In the background, so that a signal reaches the traps without waiting
# for the command to end.
"$@" &
child=$!
set +e
wait "$child"
status=$?
set -e
child=
exit "$status"

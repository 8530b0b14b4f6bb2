-- The team's shared history of beacon visits, for `zybeacon sync`.
--
-- Run by the database's administrator:
--     psql -d fleet -f team-schema.sql         (or: zybeacon sync --create-schema --server URL)
-- either as a superuser, or as a login that owns the database and has CREATEROLE (it makes the two roles,
-- joins zybeacon_owner to hand it the tables, and takes PUBLIC's rights on the database away). Running
-- it again changes nothing; on a store of an older layout it brings the layout up to date, step by step,
-- in this one transaction. Then give each technician a login in the technicians' role, its password
-- typed at a prompt, never on a command line:
--     createuser --pwprompt --role=zybeacon_technician tech1
-- and run this again, so that the new login gets the technicians' time limits.
--
-- zybeacon_owner owns the tables and logs in as no one. zybeacon_technician may add visits and read them,
-- never change or remove one: no laptop can erase the team's history. The server numbers each visit
-- (seq), stamps when it received it (received_utc) and who sent it (sent_by), whatever an INSERT says.

BEGIN;
-- "already exists, skipping" is what a second run is expected to say.
SET LOCAL client_min_messages = warning;

DO $roles$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zybeacon_owner') THEN
        CREATE ROLE zybeacon_owner NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'zybeacon_technician') THEN
        CREATE ROLE zybeacon_technician NOLOGIN;
    END IF;
    -- Handing objects to the owner takes its membership, which a superuser does not need.
    IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)
       AND NOT pg_has_role(current_user, 'zybeacon_owner', 'MEMBER') THEN
        GRANT zybeacon_owner TO CURRENT_USER;
    END IF;
    -- A schema of that name that another role owns is not the team's: that role could drop the visits.
    IF EXISTS (SELECT FROM pg_namespace
               WHERE nspname = 'zybeacon' AND nspowner <> 'zybeacon_owner'::regrole) THEN
        RAISE EXCEPTION 'the schema zybeacon belongs to %, not to zybeacon_owner: it is not the team''s store',
            (SELECT nspowner::regrole FROM pg_namespace WHERE nspname = 'zybeacon')
            USING HINT = 'Rename or drop it, or give it to zybeacon_owner if it is the team''s.';
    END IF;
END
$roles$;

CREATE SCHEMA IF NOT EXISTS zybeacon AUTHORIZATION zybeacon_owner;
REVOKE ALL ON SCHEMA zybeacon FROM PUBLIC;
GRANT USAGE ON SCHEMA zybeacon TO zybeacon_technician;

-- The store itself: which one it is (a laptop keeps its place in each store apart, so that a store
-- rebuilt or restored at the same address is seen as another one) and the version of its layout.
CREATE TABLE IF NOT EXISTS zybeacon.store (
    only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),
    identity uuid NOT NULL DEFAULT gen_random_uuid(),
    layout integer NOT NULL,
    -- Added to the server's transaction numbers in seq: raised when the store was restored onto a
    -- server whose numbers are behind the ones it holds.
    transaction_offset bigint NOT NULL DEFAULT 0,
    created_utc timestamptz NOT NULL DEFAULT now()
);

-- One row per visit, the same visit once whichever laptops send it (its uuid). The first layout had no
-- store row: its table is brought up to date below.
CREATE TABLE IF NOT EXISTS zybeacon.visit (
    seq bigint PRIMARY KEY,
    uuid uuid NOT NULL UNIQUE,
    origin text NOT NULL,                 -- the laptop that recorded it
    recorded_utc timestamptz NOT NULL,
    node integer NOT NULL,
    version text,
    battery_raw integer,
    battery_volts double precision,
    device_clock bigint,                  -- seconds since 1970 UTC, the beacon's clock
    computer_clock bigint,                -- the same, the laptop's clock when the beacon's was read
    source text NOT NULL,
    outcome text NOT NULL,
    backup_file text,                     -- the backup's name on the laptop that kept it
    config_hex text,
    backup bytea,                         -- that backup's bytes
    network text,                         -- the Wi-Fi network joined to reach the beacon, when known
    received_utc timestamptz NOT NULL,
    sent_by text NOT NULL
);
CREATE INDEX IF NOT EXISTS visit_by_node ON zybeacon.visit (node, recorded_utc);

DO $layout$
DECLARE
    current integer := (SELECT layout FROM zybeacon.store);
BEGIN
    IF current > 2 THEN
        RAISE EXCEPTION 'the team''s store has layout %, newer than this program knows (2)', current
            USING HINT = 'Use the newer program''s team-schema.sql.';
    END IF;
    IF current IS NULL THEN
        -- 1 -> 2, or a new store: the server's own numbering (below) instead of a sequence any
        -- INSERT could bypass, and no lock taken for the length of an INSERT's transaction.
        DROP TRIGGER IF EXISTS visits_in_sequence_order ON zybeacon.visit;
        DROP FUNCTION IF EXISTS zybeacon.visits_in_sequence_order();
        ALTER TABLE zybeacon.visit ALTER COLUMN seq DROP DEFAULT,
            ALTER COLUMN received_utc DROP DEFAULT, ALTER COLUMN sent_by DROP DEFAULT;
        DROP SEQUENCE IF EXISTS zybeacon.visit_seq;
        INSERT INTO zybeacon.store (layout) VALUES (2);
    END IF;
END
$layout$;

-- A visit's number: its transaction's (plus the store's offset) times 2^20, plus its place in that
-- transaction. Numbers grow with the transactions, so a laptop that reads only the visits of finished
-- transactions (zybeacon.settled_below) has seen, below its cursor, every visit that will ever be there.
CREATE OR REPLACE FUNCTION zybeacon.stamp_visit() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $function$
DECLARE
    place bigint := coalesce(nullif(current_setting('zybeacon.visit_place', true), ''), '0')::bigint + 1;
BEGIN
    IF place < 1 OR place >= 1048576 THEN
        RAISE EXCEPTION 'one transaction may add at most 1048575 visits';
    END IF;
    PERFORM set_config('zybeacon.visit_place', place::text, true);
    NEW.seq := (pg_current_xact_id()::text::bigint +
                (SELECT transaction_offset FROM zybeacon.store)) * 1048576 + place;
    NEW.received_utc := now();
    NEW.sent_by := session_user;
    RETURN NEW;
END
$function$;
DROP TRIGGER IF EXISTS stamp_visit ON zybeacon.visit;
CREATE TRIGGER stamp_visit BEFORE INSERT ON zybeacon.visit
    FOR EACH ROW EXECUTE FUNCTION zybeacon.stamp_visit();

-- A store restored onto a server whose transaction numbers are behind its own would number new visits
-- below those it holds: an INSERT is refused until this script has raised the offset (below). Every
-- visit a transaction can see was numbered by itself or by one that ended before its snapshot.
CREATE OR REPLACE FUNCTION zybeacon.numbers_ahead() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $function$
BEGIN
    IF (SELECT max(seq) FROM zybeacon.visit) >=
       (greatest(pg_snapshot_xmax(pg_current_snapshot()), pg_current_xact_id())::text::bigint + 1 +
        (SELECT transaction_offset FROM zybeacon.store)) * 1048576 THEN
        RAISE EXCEPTION 'the team''s store was restored onto another server and needs its administrator'
            USING HINT = 'Run zybeacon sync --create-schema (or team-schema.sql) on it once.';
    END IF;
    RETURN NULL;
END
$function$;
DROP TRIGGER IF EXISTS numbers_ahead ON zybeacon.visit;
CREATE TRIGGER numbers_ahead BEFORE INSERT ON zybeacon.visit
    FOR EACH STATEMENT EXECUTE FUNCTION zybeacon.numbers_ahead();
UPDATE zybeacon.store
SET transaction_offset = transaction_offset +
    greatest(0, (SELECT max(seq) FROM zybeacon.visit) / 1048576 + 1 -
                (pg_current_xact_id()::text::bigint + transaction_offset));

-- Every visit numbered below this is in a finished transaction: no visit can appear below it later.
-- (Transactions that are still open hold their numbers above it; they are read once they end.)
CREATE OR REPLACE FUNCTION zybeacon.settled_below() RETURNS bigint
LANGUAGE sql STABLE SET search_path = pg_catalog AS $function$
    SELECT (pg_snapshot_xmin(pg_current_snapshot())::text::bigint +
            (SELECT transaction_offset FROM zybeacon.store)) * 1048576
$function$;

ALTER TABLE zybeacon.store OWNER TO zybeacon_owner;
ALTER TABLE zybeacon.visit OWNER TO zybeacon_owner;
ALTER FUNCTION zybeacon.stamp_visit() OWNER TO zybeacon_owner;
ALTER FUNCTION zybeacon.numbers_ahead() OWNER TO zybeacon_owner;
ALTER FUNCTION zybeacon.settled_below() OWNER TO zybeacon_owner;

REVOKE ALL ON zybeacon.store, zybeacon.visit FROM PUBLIC;
REVOKE ALL ON FUNCTION zybeacon.stamp_visit(), zybeacon.numbers_ahead(), zybeacon.settled_below() FROM PUBLIC;
GRANT SELECT ON zybeacon.store TO zybeacon_technician;
GRANT SELECT, INSERT ON zybeacon.visit TO zybeacon_technician;
GRANT EXECUTE ON FUNCTION zybeacon.settled_below() TO zybeacon_technician;

-- The database is the team's alone: no temporary tables for anyone, and only the technicians (besides
-- its owner and the superusers) may connect. A technician is kept out of the server's other databases by
-- the pg_hba.conf line that lets technicians in for this database only. A technician whose session stays
-- in a transaction with nothing to do is cut off after a minute, so no open transaction holds back the
-- others' reading for long.
DO $database$
DECLARE
    member name;
BEGIN
    EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO zybeacon_technician', current_database());
    FOR member IN
        SELECT r.rolname FROM pg_roles r
        WHERE pg_has_role(r.oid, 'zybeacon_technician', 'MEMBER') AND NOT r.rolsuper
    LOOP
        EXECUTE format('ALTER ROLE %I IN DATABASE %I SET idle_in_transaction_session_timeout = %L',
                       member, current_database(), '1min');
    END LOOP;
END
$database$;

COMMIT;

-- The team store as the first released program made it (its first layout), kept to test the upgrade.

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
END
$roles$;

CREATE SCHEMA IF NOT EXISTS zybeacon AUTHORIZATION zybeacon_owner;
REVOKE ALL ON SCHEMA zybeacon FROM PUBLIC;
GRANT USAGE ON SCHEMA zybeacon TO zybeacon_technician;

-- The order in which the server received the visits: each laptop's cursor for the visits it has seen.
CREATE SEQUENCE IF NOT EXISTS zybeacon.visit_seq;

-- One row per visit, the same visit once whichever laptops send it (its uuid).
CREATE TABLE IF NOT EXISTS zybeacon.visit (
    seq bigint PRIMARY KEY DEFAULT nextval('zybeacon.visit_seq'),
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
    received_utc timestamptz NOT NULL DEFAULT now(),
    sent_by text NOT NULL DEFAULT session_user
);
CREATE INDEX IF NOT EXISTS visit_by_node ON zybeacon.visit (node, recorded_utc);

-- Inserts take turns, so that the sequence numbers become visible in their order and a laptop that has
-- seen number N never misses a smaller one committed later.
CREATE OR REPLACE FUNCTION zybeacon.visits_in_sequence_order() RETURNS trigger
LANGUAGE plpgsql AS $function$
BEGIN
    PERFORM pg_advisory_xact_lock(hashtext('zybeacon.visit'));
    RETURN NULL;
END
$function$;
DROP TRIGGER IF EXISTS visits_in_sequence_order ON zybeacon.visit;
CREATE TRIGGER visits_in_sequence_order BEFORE INSERT ON zybeacon.visit
    FOR EACH STATEMENT EXECUTE FUNCTION zybeacon.visits_in_sequence_order();

ALTER TABLE zybeacon.visit OWNER TO zybeacon_owner;
ALTER SEQUENCE zybeacon.visit_seq OWNER TO zybeacon_owner;
ALTER FUNCTION zybeacon.visits_in_sequence_order() OWNER TO zybeacon_owner;

REVOKE ALL ON zybeacon.visit FROM PUBLIC;
REVOKE ALL ON SEQUENCE zybeacon.visit_seq FROM PUBLIC;
GRANT SELECT, INSERT ON zybeacon.visit TO zybeacon_technician;
GRANT USAGE ON SEQUENCE zybeacon.visit_seq TO zybeacon_technician;

COMMIT;

#!/usr/bin/env python3
"""Writes the small seed corpora in fuzz/corpus/<target>/: a few hand-made inputs per target that reach
each branch at once, so a short run starts from the interesting cases. Run it again after changing it;
the files are committed."""

import json
import pathlib
import shutil
import struct

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"

RESET_SLOT = (1, 1, 0, 0, 0, 31, 11, 23, 59, 0x7F, 0x10)


def record(flash=0, mode=0, slots=None, slaves=(0, 0, 0)):
    """An 86-byte configuration: slots maps slot number 1..7 to an 11-tuple."""
    data = struct.pack("<BH", flash, mode)
    for slot in range(1, 8):
        data += bytes((slots or {}).get(slot, (0,) * 11))
    return data + struct.pack("<HHH", *slaves)


RECORDS = {
    "off": record(slaves=(12, 0, 30000)),
    "always_on_pattern_2": record(flash=0x20, mode=1),
    "always_on_mode_3_flash_35": record(flash=0x35, mode=3),
    "always_on_pattern_15": record(flash=0xF0, mode=1, slaves=(65535, 30001, 1)),
    "scheduled_slots_2_5": record(flash=3, mode=2, slots={2: RESET_SLOT, 5: (1, 15, 5, 21, 30, 15, 8, 5, 45, 0x30, 0x30)}),
    "scheduled_all_slots": record(flash=3, mode=2, slots={n: (1, n, n, n, n * 7, 28, 11 - n, 23 - n, 59 - n, n * 9, (n % 4) * 16) for n in range(1, 8)}),
    "scheduled_none_in_use": record(flash=3, mode=2, slots={1: (2,) + RESET_SLOT[1:], 4: (0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5)}),
    "scheduled_day_beyond_month": record(flash=3, mode=2, slots={1: (1, 31, 3, 0, 0, 31, 1, 12, 0, 0xFF, 0x10), 3: (1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)}),
    "scheduled_hour_24": record(flash=3, mode=2, slots={1: RESET_SLOT, 2: (1, 1, 0, 24, 0, 31, 11, 23, 59, 0x7F, 0x10), 3: RESET_SLOT}),
    "scheduled_to_minute_60": record(flash=3, mode=2, slots={3: (1, 9, 2, 8, 30, 17, 6, 23, 60, 0x41, 0x20)}),
    "scheduled_month_12_pattern_4": record(flash=7, mode=2, slots={6: (1, 31, 12, 1, 1, 30, 255, 2, 2, 0x80, 0x4F)}),
    "mode_4": record(flash=0x10, mode=4, slots={1: RESET_SLOT}),
    "mode_0100": record(mode=0x0100),
}


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))


def exchanges():
    # byte 0: exchange (0 node, 1 read config, 2 write config, 3 info) | failure << 2 | connected << 4
    node_before = bytes([0xEE] * 5)
    config_before = RECORDS["scheduled_slots_2_5"]
    info_before = bytes(range(1, 34))
    node_reply = bytes([2, 0x14, 0x2A, 0, 0xFF, 0xFF, 0xFF, 3])
    config_reply = bytes([2, 0x28]) + RECORDS["scheduled_all_slots"] + bytes([3])
    info_reply = bytes([9, 9]) + bytes(range(100, 133)) + bytes([9])
    write("fuzz_exchanges", "node_ok", bytes([0]) + node_before + node_reply)
    write("fuzz_exchanges", "node_bad_etx", bytes([0]) + node_before + node_reply[:7] + b"\x04")
    write("fuzz_exchanges", "node_short", bytes([0]) + node_before + node_reply[:5])
    write("fuzz_exchanges", "node_connected_extra", bytes([0x10]) + node_before + node_reply + b"\x55\x55")
    write("fuzz_exchanges", "config_ok", bytes([1]) + config_before + config_reply)
    write("fuzz_exchanges", "config_wrong_command", bytes([1]) + config_before + config_reply[:1] + b"\x29" + config_reply[2:])
    write("fuzz_exchanges", "config_read_fails", bytes([1 | 3 << 2]) + config_before + config_reply)
    write("fuzz_exchanges", "write_ack", bytes([2]) + RECORDS["always_on_pattern_2"] + bytes([2, 0x29, 6, 3]))
    write("fuzz_exchanges", "write_nak", bytes([2]) + RECORDS["off"] + bytes([2, 0x29, 0x15, 3]))
    write("fuzz_exchanges", "write_send_fails", bytes([2 | 2 << 2]) + RECORDS["off"] + bytes([2, 0x29, 6, 3]))
    write("fuzz_exchanges", "info_any_bytes", bytes([3]) + info_before + info_reply)
    write("fuzz_exchanges", "info_20_bytes", bytes([3]) + info_before + info_reply[:20])
    write("fuzz_exchanges", "info_connect_fails", bytes([3 | 1 << 2]) + info_before + info_reply)


def config_controls():
    for name, data in RECORDS.items():
        write("fuzz_config_controls", name, data)


PROFILE_EXAMPLE = """{
  "mode": "scheduled",
  "sendScheduleTo": [12, 0, 30000],
  "schedules": [
    {
      "slot": 1,
      "from": {"day": 1, "month": "january", "time": "00:00"},
      "to": {"day": 31, "month": "december", "time": "23:59"},
      "days": ["sun", "mon", "tue", "wed", "thu", "fri", "sat"],
      "flashPattern": 1
    },
    {
      "slot": 3,
      "from": {"day": 15, "month": "june", "time": "21:30"},
      "to": {"day": 15, "month": "september", "time": "05:45"},
      "days": ["fri", "sat"],
      "flashPattern": 3
    }
  ]
}
"""


def profile_json():
    write("fuzz_profile_json", "example", PROFILE_EXAMPLE)
    write("fuzz_profile_json", "off", '{"mode": "off", "sendScheduleTo": [0, 7, 30000]}')
    write("fuzz_profile_json", "always_on", '{"mode": "Always-ON", "flashPattern": 2, "sendScheduleTo": [1, 2, 3]}')
    write("fuzz_profile_json", "full_names", json.dumps({
        "mode": "SCHEDULED", "sendScheduleTo": [0, 0, 0],
        "schedules": [
            {"slot": 7, "from": {"day": 28, "month": "February", "time": "7:05"},
             "to": {"day": 30, "month": "NOV", "time": "23:59"}, "days": ["Sunday", "saturday", "Wed"],
             "flashPattern": 0},
            {"slot": 2, "from": {"day": 1.0, "month": "aug", "time": "00:00"},
             "to": {"day": 31, "month": "oct", "time": "12:00"}, "days": [], "flashPattern": 3}]}))
    bad = {
        "day_beyond_month": PROFILE_EXAMPLE.replace('"day": 15, "month": "september"', '"day": 31, "month": "september"'),
        "slot_twice": PROFILE_EXAMPLE.replace('"slot": 3', '"slot": 1'),
        "time_24": PROFILE_EXAMPLE.replace("21:30", "24:00"),
        "day_twice": PROFILE_EXAMPLE.replace('["fri", "sat"]', '["fri", "friday"]'),
        "unknown_field": '{"mode": "off", "sendScheduleTo": [0, 0, 0], "colour": "red"}',
        "flash_in_off": '{"mode": "off", "flashPattern": 1, "sendScheduleTo": [0, 0, 0]}',
        "no_schedules": '{"mode": "scheduled", "sendScheduleTo": [0, 0, 0], "schedules": []}',
        "address_too_big": '{"mode": "always-on", "flashPattern": 0, "sendScheduleTo": [0, 30001, 0]}',
        "not_json": '{"mode": "off", "sendScheduleTo": [0, 0, 0]',
        "array": "[1, 2, 3]",
        "empty_key": '{"": "ed"}',
        "time_with_line_break": PROFILE_EXAMPLE.replace('"21:30"', '"12:30\\n"'),
    }
    for name, text in bad.items():
        write("fuzz_profile_json", "bad_" + name, text)


def hex_backup():
    write("fuzz_hex_backup", "scheduled", RECORDS["scheduled_slots_2_5"].hex() + "\n")
    write("fuzz_hex_backup", "all_slots_upper_wrapped", "\n".join(
        RECORDS["scheduled_all_slots"].hex().upper()[i:i + 40] for i in range(0, 172, 40)) + "\r\n")
    write("fuzz_hex_backup", "spaced_always_on", " ".join(f"{b:02x}" for b in RECORDS["always_on_mode_3_flash_35"]))
    write("fuzz_hex_backup", "off", "\t" + RECORDS["off"].hex())
    write("fuzz_hex_backup", "hour_24", RECORDS["scheduled_hour_24"].hex())
    write("fuzz_hex_backup", "month_12", RECORDS["scheduled_month_12_pattern_4"].hex())
    write("fuzz_hex_backup", "bad_85_bytes", RECORDS["off"].hex()[:170])
    write("fuzz_hex_backup", "bad_odd_digits", RECORDS["off"].hex()[:171])
    write("fuzz_hex_backup", "bad_character", RECORDS["off"].hex()[:100] + "g" + RECORDS["off"].hex()[101:])


def sim_requests():
    # byte 0: number of fault texts; each a length byte and the text; 4 bytes of clock; the stream
    def seed(faults, stream, clock=850_000_000):
        data = bytes([len(faults)])
        for text in faults:
            data += bytes([len(text.encode())]) + text.encode()
        return data + struct.pack("<I", clock) + stream

    node, config, info = bytes([2, 0x14, 0, 3]), bytes([2, 0x28, 0, 3]), bytes([2, 0x32, 0, 3])
    write_ok = bytes([2, 0x29]) + RECORDS["scheduled_all_slots"] + bytes([3])
    write_bad = bytes([2, 0x29]) + RECORDS["off"] + bytes([4])
    write("fuzz_sim_requests", "each_request", seed([], node + config + info + write_ok + config))
    write("fuzz_sim_requests", "write_unframed", seed([], write_bad + config))
    write("fuzz_sim_requests", "clock_past_2038", seed([], info, clock=0xFFFFFFF0))
    write("fuzz_sim_requests", "unknown_command", seed([], bytes([2, 0x99, 0, 3]) + node))
    write("fuzz_sim_requests", "not_stx", seed([], bytes([0x55, 0x14, 0, 3])))
    write("fuzz_sim_requests", "read_unframed", seed([], bytes([2, 0x14, 0, 4]) + node))
    write("fuzz_sim_requests", "corrupt_every_2", seed(["corrupt=1,command=read-config,every=2"], config * 3))
    write("fuzz_sim_requests", "nak_and_extra", seed(["nak", "extra=3"], write_ok + node))
    write("fuzz_sim_requests", "close_after_and_delay", seed(["close-after=5", "delay=1500", "drip=100"], config))
    write("fuzz_sim_requests", "silent_info", seed(["silent,command=info", "drip=5,every=3"], node + info + node))
    write("fuzz_sim_requests", "refuse_every_2", seed(["refuse,every=2"], node))
    write("fuzz_sim_requests", "refuse", seed(["refuse"], node))
    write("fuzz_sim_requests", "bad_faults", seed(["nak,command=info", "corrupt=89", "refuse,command=node"], node))
    write("fuzz_sim_requests", "odd_fault_texts", seed([" extra=4096 , every=1000000", "delay=+5", "silent=1"], info))


STATE = {
    "batteryRaw": 700,
    "clockOffsetSeconds": 0,
    "config": RECORDS["always_on_pattern_2"].hex(),
    "infoReserved1": "00" * 16,
    "infoReserved2": "00" * 8,
    "nodeAddress": 1234,
    "nodeReserved": "000000",
    "version": "1.0.0",
}


def sim_state():
    write("fuzz_sim_state", "default", json.dumps(STATE, indent=4))
    write("fuzz_sim_state", "partial", '{"nodeAddress": 65535, "version": "255.0.17"}')
    wrapped = dict(STATE, config=" ".join(f"{b:02X}" for b in RECORDS["scheduled_all_slots"]),
                   clockOffsetSeconds=-86400, nodeReserved="a b\tc\nd e f")
    write("fuzz_sim_state", "wrapped_hex", json.dumps(wrapped))
    write("fuzz_sim_state", "bad_hex_length", json.dumps(dict(STATE, infoReserved2="00" * 7)))
    write("fuzz_sim_state", "bad_version", '{"version": "1.2"}')
    write("fuzz_sim_state", "bad_unknown", '{"colour": 1}')
    write("fuzz_sim_state", "bad_offset", '{"clockOffsetSeconds": 1.5e300}')
    write("fuzz_sim_state", "empty", "{}")
    # Digits of another script are no hex digits (they once slipped through and overran the decoded bytes).
    write("fuzz_sim_state", "bad_other_script_digits_overflow", '{"config": "' + "\u0660" * 170 + '00"}')
    write("fuzz_sim_state", "bad_other_script_digits", '{"nodeReserved": "00\u0660\u066100"}')


def team_address():
    def url(name, text):
        write("fuzz_team_address", "url_" + name, b"\x00" + text.encode())

    def service(name, entry, text):
        write("fuzz_team_address", "service_" + name, b"\x01" + (entry + "\n" + text).encode())

    url("documented", "postgresql://tech1@db.example/fleet")
    url("options", "postgresql://tech1@db.example:5433/fleet?sslmode=verify-full&sslrootcert=/etc/team%20root.crt")
    url("quotes", "postgres://tech1@[::1]/fleet?application_name=it%27s%5C&options=-c%20a%3Db")
    url("socket", "postgresql://postgres@/fleet?host=/run/postgresql&port=5432")
    url("service", "postgresql://?service=team")
    url("password", "postgresql://tech1:secret-one@db.example/fleet")
    url("password_option", "postgresql://tech1@db.example/fleet?password=secret-two&sslpassword=secret-three")
    url("password_option_escaped", "postgresql://db.example/fleet?%73slpassword=secret-four&%50assword=secret-five")
    url("bad_password", "postgresql://tech1:sec ret@db example/fleet")
    url("bad_scheme", "mysql://tech1@db.example/fleet")
    url("bad_option", "postgresql://tech1@db.example/fleet?Bad-Name=1&semi=a;b")
    service("found", "team", "# the team\n[team]\nhost = db.example\nsslmode=require\n\n[other]\nsslmode=disable\n")
    service("missing", "team", "[other]\nsslmode=disable\n")
    service("later_entry", "other", "[team]\nhost=a\n[other]\n  sslmode =  verify-ca  \r\n")


def history_layout():
    # byte 0: the layout to start from (0 to the current version); then operations of four bytes and more:
    # table, column, other name, operation (8: a visit, one byte per column).
    for version in range(4):
        write("fuzz_history_layout", f"layout_{version}", bytes([version]))
    visit = bytes([0, 0, 0, 8]) + bytes([1, 9, 2, 1, 3, 5, 1, 20, 1, 21, 1, 0, 1, 1, 1, 0, 1, 2, 1, 2])
    write("fuzz_history_layout", "first_layout_same_visit_twice", bytes([1]) + visit + visit + visit[:4] + bytes([1] * 24))
    write("fuzz_history_layout", "identity_layout_visits", bytes([2]) + visit * 3)
    write("fuzz_history_layout", "current_layout_visits", bytes([3]) + visit * 2)
    # A column another program added, a table of its own, a trigger dropped.
    write("fuzz_history_layout", "first_layout_extra_column", bytes([1, 0, 16, 0, 0, 0]) + visit)
    write("fuzz_history_layout", "identity_layout_other_table", bytes([2, 3, 16, 3, 2]) + visit)
    write("fuzz_history_layout", "identity_layout_no_trigger", bytes([2, 0, 0, 0, 6]) + visit)
    write("fuzz_history_layout", "empty_with_a_visit_table", bytes([0, 0, 2, 0, 2]) + visit)


def provision_log():
    # Each layout the log was ever written in, and what --resume must survive reading.
    write("fuzz_provision_log", "without_network",
          "time_utc,node_address,version,battery_volts,outcome,backup_file\r\n"
          "2024-05-01T08:00:00Z,00042,1.0.0,12.2,configured,/b/00042.hex\r\n")
    write("fuzz_provision_log", "with_network",
          "time_utc,node_address,version,battery_volts,outcome,backup_file,network\r\n"
          "2024-05-01T08:00:00Z,01001,1.0.0,12,configured,,BALISE-1\r\n"
          "2024-05-01T08:01:00Z,,,,\"failed: a, b\",,\"BALISE, 2\"\r\n")
    write("fuzz_provision_log", "with_access_point",
          "time_utc,node_address,version,battery_volts,outcome,backup_file,network,bssid,profile,profile_sha256\r\n"
          "2024-05-01T08:00:00Z,01001,1.0.0,12,configured,,BALISE-1,00:11:22:33:44:01,site.json,ab12\r\n"
          "2024-05-01T08:01:00Z,01002,1.0.0,12,already configured,,BALISE-1,00:11:22:33:44:02,site.json,ab12\r\n"
          "2024-05-01T08:02:00Z,,,,failed: passphrase refused,,BALISE-3,00:11:22:33:44:03,,\r\n")
    write("fuzz_provision_log", "quoted_line_break_cut", 'outcome,network\r\n"configured\r\nhalf')
    write("fuzz_provision_log", "empty", "")


if __name__ == "__main__":
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    exchanges()
    config_controls()
    profile_json()
    hex_backup()
    sim_requests()
    sim_state()
    team_address()
    history_layout()
    provision_log()

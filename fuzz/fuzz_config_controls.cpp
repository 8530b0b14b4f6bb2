// Any 86-byte record shown in the window's editor with ConfigToControls and read back with
// ControlsToConfig, as a refresh followed by Apply does.
//
// Checked: the only error that may leave ConfigToControls is "Invalid argument to time encode", and it
// leaves exactly when a schedule in use has an hour above 23 or a minute above 59; the record read back
// follows the editor's rules in every byte they settle (slot by slot, up to the invalid time when there
// is one) and ControlsToConfig's result with them; a record of the form the window writes comes back
// byte for byte. The command-line client reads and writes records with the same rules, so its profile
// must accept exactly the records the editor reads back completely, and give the same bytes.

#include "app/MainForm.h"
#include "app/controls/MessageBoxes.h"
#include "fuzz/support/EditorModel.h"
#include "fuzz/support/FuzzCheck.h"
#include "link/BeaconFrame.h"
#include "profile/ProfileJson.h"
#include "tests/support/CanonicalConfigs.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

TfrmMain *Window = nullptr;

[[noreturn]] void UnexpectedBox(const QString &text) {
    std::fprintf(stderr, "==fuzz== the window showed a box: %s\n", qPrintable(text));
    FuzzFailure("no message or error box while showing and reading a record", __FILE__, __LINE__);
}

} // namespace

// Fontconfig keeps its configuration to the end of the process; that is not a leak of ours.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_config_controls";
    static char *argv[] = {name, nullptr};
    // Created once and never destroyed: tearing Qt's font caches down at exit only makes the leak
    // checker report memory that Qt keeps on purpose.
    new QApplication(argc, argv);

    // Neither handler may show anything here; a box would also wait for a click forever.
    SetMessagePresenter(UnexpectedBox);
    SetErrorPresenter(UnexpectedBox);

    TfrmMainOptions options;
    options.LocalAddresses = [] { return QStringList{u"10.0.0.5"_s}; };
    // A loopback endpoint that is never contacted: no refresh and no Apply run here.
    options.Endpoint = TServerInfo{u"127.0.0.1"_s, 9};
    Window = new TfrmMain(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size != sizeof(TBeaconConfig))
        return 0;
    TBeaconConfig shown;
    std::memcpy(&shown, data, sizeof shown);
    const TEditorReadBack expected = ExpectedReadBack(shown);

    bool timeEncodeError = false;
    try {
        Window->ConfigToControls(shown);
    } catch (const std::runtime_error &error) {
        FUZZ_REQUIRE(std::strcmp(error.what(), "Invalid argument to time encode") == 0);
        timeEncodeError = true;
    }
    // Any other exception leaves from here and ends the run as a crash.
    FUZZ_REQUIRE(timeEncodeError == expected.TimeEncodeError);

    TBeaconConfig readBack;
    std::memset(&readBack, 0xA5, sizeof readBack);
    const bool valid = Window->ControlsToConfig(readBack);
    FUZZ_REQUIRE(valid == expected.Valid);
    FUZZ_REQUIRE(MatchesSettled(expected, readBack));

    const bool complete = AllSettled(expected);
    if (complete && valid)
        FUZZ_REQUIRE(IsCanonicalConfig(readBack));
    if (IsCanonicalConfig(shown))
        FUZZ_REQUIRE(SameBytes(readBack, shown));

    // The command-line client's profile of the same record.
    const TConfigInput profile = ConfigFromProfileJson(ConfigToProfileJson(shown));
    FUZZ_REQUIRE(profile.Config.has_value() == (complete && valid && !timeEncodeError));
    if (profile.Config)
        FUZZ_REQUIRE(SameBytes(*profile.Config, readBack));
    return 0;
}

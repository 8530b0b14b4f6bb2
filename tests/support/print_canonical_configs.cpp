// Prints random configurations of the form the window writes, one 86-byte hex line each, for scripts
// that drive the real programs (tools/window-round-trip.sh).
//   print_canonical_configs [COUNT [SEED]]

#include "link/BeaconFrame.h"
#include "tests/support/CanonicalConfigs.h"

#include <QRandomGenerator>
#include <QTextStream>

#include <cstdlib>

int main(int argc, char *argv[]) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    const auto seed = static_cast<quint32>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1216);
    QRandomGenerator random(seed);
    QTextStream out(stdout);
    for (int i = 0; i < count; ++i)
        out << RecordBytes(RandomCanonicalConfig(random)).toHex() << '\n';
    return 0;
}

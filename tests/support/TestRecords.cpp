#include "tests/support/TestRecords.h"

QByteArray Pattern(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((seed + i * 7) % 251 + 1);
    // For a seed of zero or more the values stay within 1 to 251: seed 65 gives 66, 73, 80.
    return bytes;
}

// A module as the loader finds them, in the variants the loader's test needs: its interface version, and
// (unless built without it) the one function its program asks for, which says which variant it is.

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int ZyTestModuleInterface() {
    return ZY_TEST_MODULE_INTERFACE;
}

#ifndef ZY_TEST_MODULE_WITHOUT_FUNCTION
extern "C" Q_DECL_EXPORT const char *ZyTestModuleVariant() {
    return ZY_TEST_MODULE_VARIANT;
}
#endif

/*
 * Holds the process-wide update settings, built once from the build's key and thumbprint values on
 * the first call.
 */
#include "update/UpdateSettings.h"

#include "update/UpdatePublicKey.h"

UpdateSettings& CurrentUpdateSettings() {
    static UpdateSettings settings = [] {
        UpdateSettings defaults;
        defaults.PublicKeyHex = KELVO_UPDATE_PUBLIC_KEY_HEX;
        defaults.SignerThumbprint = KELVO_UPDATE_SIGNER_THUMBPRINT_HEX;
        return defaults;
    }();
    return settings;
}

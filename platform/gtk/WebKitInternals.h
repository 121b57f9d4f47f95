// Shared by the WebKit engine files of the GTK backend. UI thread only.
#pragma once

#include "platform/WebView.h"

#include <string>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace plat::gtkbackend {

// The one web context of the process, with its persistent website data
// (see SetWebsiteDataFolder); made on first use.
WebKitWebContext* SharedWebContext();

// A form body split into its fields, decoded to bytes. False when the body
// is not exactly what a form encoder produces for some fields: those bytes
// could not be reproduced by submitting a form.
using FormFields = std::vector<std::pair<std::string, std::string>>;
bool ParseFormBody(const std::string& body, FormFields& fields);

// A page (without an address of its own) that posts fields to actionUrl at
// once, encoded exactly as ParseFormBody found them, and does nothing when
// history brings it back.
std::string BuildFormPostPage(const std::string& actionUrl, const FormFields& fields);

} // namespace plat::gtkbackend

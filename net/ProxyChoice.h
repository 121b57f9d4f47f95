// Picks the proxy a transfer can use from the desktop's list for an address.
#pragma once

#include <string>
#include <vector>

// The first entry the HTTP transport can speak, in the form it takes: empty
// for a direct connection ("direct://"), otherwise the entry itself. An empty
// list means the lookup found nothing and the connection goes direct. False
// when every entry is of a kind the transport cannot use.
bool ChooseProxy(const std::vector<std::string>& candidates, std::string& proxy);

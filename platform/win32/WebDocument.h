// What the view does to the documents the control shows, through their
// HTML objects. Every step may find nothing (no document yet, a document of
// another kind, an engine without HTML): then nothing happens.
#pragma once

#include <mshtmhst.h>
#include <mshtml.h>
#include <windows.h>

namespace plat::win32 {

// The HTML document of a page object (the control or a frame), or null.
// The caller releases it.
IHTMLDocument2* DocumentOf(IUnknown* page);

// The body of page's document gets no scroll bars.
void HideScrollBarsOf(IUnknown* page);

// page's document asks handler its UI questions from now on.
void SetDocumentUIHandler(IUnknown* page, IDocHostUIHandler* handler);

// The keyboard goes to page's document, as a click into it would send it.
void FocusDocumentOf(IUnknown* page);

} // namespace plat::win32

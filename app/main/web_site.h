// The product's web site: its host name, kept here and nowhere else, the
// addresses of its pages, and the opening of a page in the user's browser.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace quill::app {

const char* const kWebSiteHost = "quillography.example";

// Paths on the web site.
const char* const kHelpPath = "/quillography-help/";
const char* const kVersionPath = "/currentversion.txt";
const char* const kDownloadPath = "/download-quillography/";

// The address of a page of the web site (Path starts with "/").
QUrl WebSiteAddress(const QString& Path);

// Opens an address in the user's default browser. Tests replace the
// opener to see what would open; nullptr puts the desktop's back.
void OpenInBrowser(const QUrl& Address);
void SetBrowserOpener(std::function<void(const QUrl&)> Opener);

}  // namespace quill::app

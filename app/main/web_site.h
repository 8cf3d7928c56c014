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
const char* const kHomePath = "/";
// The donation page, behind the donation window's buttons.
const char* const kDonatePath = "/donate/";
// A translator's page: this, the language's code and "/".
const char* const kTranslationsPath = "/translations/";
// Who the credits window's e-mail link writes to, on the web site's host.
const char* const kSecurityMailbox = "security";

// The address of a page of the web site (Path starts with "/").
QUrl WebSiteAddress(const QString& Path);

// A "mailto:" address for a mailbox on the web site's host.
QUrl MailAddress(const QString& Mailbox);

// Opens an address in the user's default browser. Tests replace the
// opener to see what would open; nullptr puts the desktop's back.
void OpenInBrowser(const QUrl& Address);
void SetBrowserOpener(std::function<void(const QUrl&)> Opener);

}  // namespace quill::app

/*
 * Builds https and mailto addresses on the one host name and opens them through a replaceable
 * function, or else through the desktop.
 */
#include "app/main/web_site.h"

#include <QDesktopServices>

namespace quill::app {

namespace {

// A function-local static is constructed on first use, so a call made during program start-up
// finds it ready.
std::function<void(const QUrl&)>& Opener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

}  // namespace

QUrl WebSiteAddress(const QString& Path) {
  QUrl url;
  url.setScheme("https");
  url.setHost(kWebSiteHost);
  url.setPath(Path);
  return url;
}

QUrl MailAddress(const QString& Mailbox) { return QUrl("mailto:" + Mailbox + "@" + kWebSiteHost); }

void OpenInBrowser(const QUrl& Address) {
  if (Opener()) {
    Opener()(Address);
    return;
  }
  QDesktopServices::openUrl(Address);
}

void SetBrowserOpener(std::function<void(const QUrl&)> Opener_) { Opener() = std::move(Opener_); }

}  // namespace quill::app

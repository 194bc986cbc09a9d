#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace Tovrel {

// The text an HTML fragment shows, its tags dropped, the common character
// references read and every run of white space one space, cut after
// maxLength characters. The fragment is read only as far as the text
// needs, however long it is.
QString HtmlTextStart(QStringView html, qsizetype maxLength);

// text with its character references read: numeric ones and HTML's named
// ones, each ended by ";". Others stay as written.
QString WithReferencesRead(QStringView text);

// html with the relative address of every href and src attribute resolved
// against base, so that an entry's body shown from a file of its own still
// finds its pictures and pages. The rest of the markup stays as written.
QString WithLinksResolved(QStringView html, const QUrl &base);

// link resolved against base when it is relative; as written otherwise.
QString ResolvedLink(const QString &link, const QUrl &base);

} // namespace Tovrel

#pragma once

#include "app/SharedState.h"
#include "xml/XmlDocument.h"

class QListWidget;

// The watch list lives in this file of the working directory: a root of any
// name whose every child is one watched user, written as
// <qq><Name>display name</Name><num>QQ number</num></qq>.
inline const QString kWatchListFile = QStringLiteral("list.xml");

// Opens the watch list and shows it in the watch view.
void OpenWatchList(XmlDocument &XMLDocument2, SharedState &state, QListWidget *ListBox2);
// Empties the watch view and shows every entry again, one line each:
// Name(num).
void FillWatchView(const XmlDocument &XMLDocument2, SharedState &state, QListWidget *ListBox2);
// Whether an entry's number equals number exactly.
bool WatchListHas(const XmlDocument &XMLDocument2, SharedState &state, const QString &number);
// Appends an entry and saves the watch list.
void AddWatchEntry(XmlDocument &XMLDocument2, SharedState &state, const QString &name, const QString &number);

#pragma once

#include "store/EntryTypes.h"

#include <QAbstractListModel>
#include <QHash>
#include <QTimer>

namespace Tovrel {

class ReaderModel;

// The archive's lines as its list shows them: the entries that match a
// query, newest first, each with the title, whose entry it is and its date.
// They come a page at a time as the list needs them; a page may bring no
// line and still have another after it, which is then asked for from the
// event loop, so that a search that finds little keeps the window
// answering. The marks follow every change made anywhere, at once.
class ArchiveLines : public QAbstractListModel {
    Q_OBJECT

public:
    ArchiveLines(ReaderModel &model, QObject *parent);

    // Lists the entries of query afresh, from the newest. names: the name
    // each watched feed's entries are said to be of; the others are named
    // by the feed's title.
    void setQuery(const ArchiveQuery &query, QHash<QString, QString> names);
    EntryId idAt(int row) const { return lines_.value(row).entry.id; }
    EntryMarks marksAt(int row) const { return lines_.value(row).entry.marks; }
    // Whether every line of the query is here.
    bool complete() const { return next_ == 0; }
    // The row of the first unread entry below row, fetching the lines down
    // to it; -1 when there is none.
    int nextUnreadRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A page has been read, whether it brought lines or not.
    void pageRead();

private:
    struct Line {
        ArchiveLine entry;
        QList<TextRange> matches; // in the title
    };

    // Reads the page that follows the lines, and appends its lines.
    void readPage();
    // Appends the lines down to the entry id; whether it is among them.
    bool readDownTo(EntryId id);
    QString nameOf(const ArchiveLine &line) const;
    void setMarks(EntryId id, const EntryMarks &marks);
    void markFeedRead(const QString &feed);

    ReaderModel &model_;
    ArchiveQuery query_;
    QHash<QString, QString> names_;
    SearchTerms terms_;
    QList<Line> lines_;
    QHash<EntryId, int> rows_;
    EntryId next_ = 0;
    QTimer readOn_; // the page after one that brought no line
};

} // namespace Tovrel

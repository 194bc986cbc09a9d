#pragma once

#include "core/HttpFetch.h"

#include <QObject>

namespace Tovrel {

// How the window waits for a document: a wait cursor, and no input of the
// user's reaches the window meanwhile, so no handler starts inside another.
class FetchProgress : public QObject, public FetchWatcher {
public:
    explicit FetchProgress(QObject *parent = nullptr);

    void fetchStarted(const QString &address, const std::function<void()> &cancel) override;
    void fetchProgress(qint64 received, qint64 total) override;
    void fetchEnded() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int waiting_ = 0;
};

} // namespace Tovrel

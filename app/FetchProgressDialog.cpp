#include "app/FetchProgressDialog.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tovrel {

FetchProgressDialog::FetchProgressDialog(const QString &address, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), received_(new QLabel(this)),
      bar_(new QProgressBar(this)), cancelButton_(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("FetchProgress"));
    setWindowTitle(tr("Loading"));
    auto *what = new QLabel(this);
    // The address comes from a feed or the user: text, never markup.
    what->setTextFormat(Qt::PlainText);
    what->setText(tr("Loading %1").arg(address));
    what->setWordWrap(true);
    received_->setTextFormat(Qt::PlainText);
    bar_->setRange(0, 0); // busy until the size is known
    bar_->setTextVisible(false);
    cancelButton_->setObjectName(QStringLiteral("Cancel"));
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(bar_);
    layout->addWidget(received_);
    layout->addWidget(cancelButton_, 0, Qt::AlignRight);
    setMinimumWidth(360);
    showReceived(0, -1);
}

void FetchProgressDialog::showReceived(qint64 received, qint64 total)
{
    const QLocale locale;
    if (total > 0) {
        bar_->setRange(0, 1000);
        bar_->setValue(int(std::min<qint64>(received, total) * 1000 / total));
        received_->setText(
            tr("%1 of %2 received").arg(locale.formattedDataSize(received), locale.formattedDataSize(total)));
    } else {
        received_->setText(received > 0 ? tr("%1 received").arg(locale.formattedDataSize(received))
                                        : tr("Waiting for the server"));
    }
}

} // namespace Tovrel

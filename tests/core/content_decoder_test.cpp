// Unpacking a body in each content coding, however its bytes are cut as they
// arrive: what unpacks, and what is refused as damaged.

#include "HostileReplies.h"
#include "core/ContentDecoder.h"

#include <QtTest>
#include <brotli/encode.h>
#include <zstd.h>

using namespace Tovrel;

namespace {

QByteArray Brotli(const QByteArray &bytes)
{
    size_t size = BrotliEncoderMaxCompressedSize(size_t(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, size_t(bytes.size()),
                          reinterpret_cast<const uint8_t *>(bytes.constData()), &size,
                          reinterpret_cast<uint8_t *>(out.data()));
    out.resize(qsizetype(size));
    return out;
}

QByteArray Zstd(const QByteArray &bytes)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), '\0');
    out.resize(qsizetype(ZSTD_compress(out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()), 19)));
    return out;
}

// What the decoder gives for the bytes fed in pieces of the size given;
// null when it refuses them.
QByteArray Decoded(ContentDecoder &decoder, const QByteArray &bytes, qsizetype pieceBytes)
{
    QByteArray out;
    const auto keep = [&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    };
    for (qsizetype at = 0; at < bytes.size(); at += pieceBytes) {
        if (!decoder.take(QByteArrayView(bytes).sliced(at, std::min(pieceBytes, bytes.size() - at)), keep))
            return {};
    }
    return decoder.finish(keep) ? out : QByteArray();
}

} // namespace

class ContentDecoderTest : public QObject {
    Q_OBJECT

private slots:
    void codings_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("unpacked"); // null: refused as damaged
        const QByteArray small = "<r>fine</r>";
        // Far more than zlib's or the decoder's buffers hold at once.
        QByteArray large;
        for (int i = 0; large.size() < 600 * 1024; ++i)
            large += "<item><title>" + QByteArray::number(i * 7919 % 100003) + "</title></item>";
        for (const auto &sized : {std::pair{"small", small}, std::pair{"large", large}}) {
            const QByteArray &text = sized.second;
            const auto row = [&](const char *label, const QByteArray &coding, const QByteArray &body) {
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(label), QLatin1String(sized.first))))
                    << coding << body << text;
            };
            row("gzip", "gzip", Deflated(text, 15 + 16));
            row("deflate in zlib's format", "deflate", Deflated(text, 15));
            row("bare deflate", "deflate", Deflated(text, -15));
            row("brotli", "br", Brotli(text));
            row("zstd", "zstd", Zstd(text));
            row("none", "identity", text);
            row("gzip, then brotli", "gzip, br", Brotli(Deflated(text, 15 + 16)));
        }
        QTest::newRow("two gzip members")
            << QByteArray("gzip") << Deflated("<r>fi", 31) + Deflated("ne</r>", 31) << small;
        QTest::newRow("two zstd frames") << QByteArray("zstd") << Zstd("<r>fi") + Zstd("ne</r>") << small;
        QTest::newRow("bare deflate and a checksum after it")
            << QByteArray("deflate") << Deflated(small, -15) + "\x01\x02\x03\x04" << small;
        QTest::newRow("empty gzip body") << QByteArray("gzip") << QByteArray() << QByteArray();
        QTest::newRow("gzip cut short") << QByteArray("gzip") << Deflated(small, 31).chopped(12) << QByteArray();
        QTest::newRow("gzip with its block type broken")
            << QByteArray("gzip") << Deflated(small, 31).replace(10, 1, "\xFF") << QByteArray();
        QTest::newRow("brotli cut short") << QByteArray("br") << Brotli(large).chopped(10) << QByteArray();
        QTest::newRow("zstd cut short") << QByteArray("zstd") << Zstd(large).chopped(10) << QByteArray();
        QTest::newRow("gzip and what is no gzip after it")
            << QByteArray("gzip") << Deflated(small, 31) + "garbage" << QByteArray();
    }
    void codings()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, unpacked);
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(4099), body.size() + 1}) {
            if (body.size() > 100'000 && piece < 3)
                continue; // byte by byte, a large body takes long and shows nothing new
            const std::unique_ptr<ContentDecoder> decoder = ContentDecoder::forCoding(coding);
            QVERIFY(decoder);
            QCOMPARE(Decoded(*decoder, body, std::max<qsizetype>(piece, 1)), unpacked);
        }
    }

    void unknownCodingsAreRefused()
    {
        QVERIFY(!ContentDecoder::forCoding("compress"));
        QVERIFY(!ContentDecoder::forCoding("gzip, x-lzw"));
    }

    // The one who takes the output may stop the unpacking (a body past the
    // cap, a document that does not parse).
    void theOutputMayStopIt()
    {
        const std::unique_ptr<ContentDecoder> decoder = ContentDecoder::forCoding("gzip");
        int pieces = 0;
        const bool taken = decoder->take(Deflated(QByteArray(1024 * 1024, 'x'), 31), [&pieces](QByteArrayView) {
            ++pieces;
            return false;
        });
        QVERIFY(!taken);
        QCOMPARE(pieces, 1);
    }
};

QTEST_GUILESS_MAIN(ContentDecoderTest)
#include "content_decoder_test.moc"

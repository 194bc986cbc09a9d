// Unpacking a body in each content coding, however its bytes are cut as they
// arrive: what unpacks, and what is refused as damaged.

#include "HostileReplies.h"
#include "core/ContentDecoder.h"

#include <QtTest>

using namespace Tovrel;

namespace {

constexpr qint64 kCap = 64 * 1024 * 1024;

// How a body ends up once fed to the decoder in pieces of the size given.
struct Decoded {
    ContentDecoder::Step end = ContentDecoder::Step::Working;
    QByteArray bytes;
    qsizetype steps = 0;
    qsizetype largestPiece = 0;
};

Decoded Decode(ContentDecoder &decoder, const QByteArray &body, qsizetype pieceBytes)
{
    Decoded decoded;
    qsizetype at = 0;
    for (;;) {
        ++decoded.steps;
        QByteArrayView piece;
        switch (const ContentDecoder::Step step = decoder.step(piece)) {
        case ContentDecoder::Step::Piece:
            decoded.bytes.append(piece);
            decoded.largestPiece = std::max(decoded.largestPiece, piece.size());
            break;
        case ContentDecoder::Step::Working: break;
        case ContentDecoder::Step::Hungry:
            if (at < body.size()) {
                decoder.take(QByteArrayView(body).sliced(at, std::min(pieceBytes, body.size() - at)));
                at += pieceBytes;
            } else
                decoder.finish();
            break;
        default: decoded.end = step; return decoded;
        }
    }
}

Decoded Decode(const QByteArray &coding, const QByteArray &body, qsizetype pieceBytes, qint64 cap = kCap)
{
    const ContentDecoder::Chosen chosen = ContentDecoder::forCoding(coding, cap);
    if (!chosen.decoder)
        qFatal("no decoder for %s: %s", coding.constData(), qPrintable(chosen.refusal));
    return Decode(*chosen.decoder, body, pieceBytes);
}

// bytes compressed by every coding of a Content-Encoding value, in order.
QByteArray Coded(const QByteArray &codings, QByteArray bytes)
{
    for (const QByteArray &coding : codings.split(',')) {
        const QByteArray name = coding.trimmed();
        bytes = name == "gzip" ? Deflated(bytes, 15 + 16)
            : name == "br"     ? BrotliCompressed(bytes)
                               : ZstdCompressed(bytes);
    }
    return bytes;
}

QByteArray Codings(const char *coding, int count)
{
    return QList<QByteArray>(count, coding).join(", ");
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
            row("brotli", "br", BrotliCompressed(text));
            row("zstd", "zstd", ZstdCompressed(text));
            row("none", "identity", text);
            row("gzip, then brotli", "gzip, br", BrotliCompressed(Deflated(text, 15 + 16)));
        }
        QTest::newRow("two gzip members")
            << QByteArray("gzip") << Deflated("<r>fi", 31) + Deflated("ne</r>", 31) << small;
        QTest::newRow("two zstd frames") << QByteArray("zstd") << ZstdCompressed("<r>fi") + ZstdCompressed("ne</r>")
                                         << small;
        QTest::newRow("bare deflate and a checksum after it")
            << QByteArray("deflate") << Deflated(small, -15) + "\x01\x02\x03\x04" << small;
        QTest::newRow("empty gzip body") << QByteArray("gzip") << QByteArray() << QByteArray("");
        QTest::newRow("gzip cut short") << QByteArray("gzip") << Deflated(small, 31).chopped(12) << QByteArray();
        QTest::newRow("gzip with its block type broken")
            << QByteArray("gzip") << Deflated(small, 31).replace(10, 1, "\xFF") << QByteArray();
        QTest::newRow("brotli cut short") << QByteArray("br") << BrotliCompressed(large).chopped(10) << QByteArray();
        QTest::newRow("zstd cut short") << QByteArray("zstd") << ZstdCompressed(large).chopped(10) << QByteArray();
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
            const Decoded decoded = Decode(coding, body, std::max<qsizetype>(piece, 1));
            QCOMPARE(decoded.end == ContentDecoder::Step::Ended ? decoded.bytes : QByteArray(), unpacked);
            QCOMPARE(decoded.end, unpacked.isNull() ? ContentDecoder::Step::Damaged : ContentDecoder::Step::Ended);
        }
    }

    // Up to five codings, in any order, however deep: each layer is undone
    // in turn, and what one produces is taken by the next in steps of its
    // buffer's size.
    void stackedCodings_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::newRow("five gzips") << Codings("gzip", 5);
        QTest::newRow("five zstds") << Codings("zstd", 5);
        QTest::newRow("gzip, br, identity, zstd, br") << QByteArray("gzip, br, identity, zstd, br");
        QTest::newRow("split by empty names") << QByteArray("gzip,, zstd ,");
    }
    void stackedCodings()
    {
        QFETCH(QByteArray, coding);
        QByteArray text;
        for (int i = 0; text.size() < 300 * 1024; ++i)
            text += "<item>" + QByteArray::number(i * 7919 % 100003) + "</item>";
        QByteArray applied = coding;
        applied.replace("identity, ", "");
        applied.replace(",,", ",");
        while (applied.trimmed().endsWith(','))
            applied = applied.trimmed().chopped(1);
        const QByteArray body = Coded(applied, text);
        for (const qsizetype piece : {qsizetype(7), body.size()}) {
            const Decoded decoded = Decode(coding, body, piece);
            QCOMPARE(decoded.end, ContentDecoder::Step::Ended);
            QCOMPARE(decoded.bytes, text);
            QVERIFY(decoded.largestPiece <= ContentDecoder::kStepBytes);
        }
    }

    // Stacked codings cost a decoder and its buffer each: past the fifth,
    // the reply is refused before any is made, naming the header.
    void tooManyCodingsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::newRow("six gzips") << Codings("gzip", 6);
        QTest::newRow("200 gzips") << Codings("gzip", 200);
        QTest::newRow("130 zstds") << Codings("zstd", 130);
        QTest::newRow("16 000 zstds") << Codings("zstd", 16'000);
        QTest::newRow("five gzips and an identity") << Codings("gzip", 5) + ", identity";
    }
    void tooManyCodingsAreRefused()
    {
        QFETCH(QByteArray, coding);
        const ContentDecoder::Chosen chosen = ContentDecoder::forCoding(coding, kCap);
        QVERIFY(!chosen.decoder);
        QVERIFY2(chosen.refusal.contains(QLatin1String("Content-Encoding")), qPrintable(chosen.refusal));
    }

    void unknownCodingsAreRefused()
    {
        for (const auto &[coding, unknown] : {std::pair{"compress", "compress"}, std::pair{"gzip, x-lzw", "x-lzw"}}) {
            const ContentDecoder::Chosen chosen = ContentDecoder::forCoding(coding, kCap);
            QVERIFY(!chosen.decoder);
            QVERIFY2(chosen.refusal.contains(QLatin1String(unknown)), qPrintable(chosen.refusal));
        }
    }

    // Every layer has its allowance: what it produces counts, the last
    // layer's and those between alike, and so does every member or frame
    // it begins, so that a body that unpacks to nothing at all still runs
    // out. The work comes in bounded steps all the while, so that the
    // caller can stop it between any two.
    void everyLayerHasItsAllowance_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<int>("end");
        const int tooLarge = int(ContentDecoder::Step::TooLarge);
        const QByteArray emptyMember = Deflated({}, 15 + 16);
        QTest::newRow("1 MiB of output, 64 KiB allowed")
            << QByteArray("gzip") << Deflated(QByteArray(1024 * 1024, 'x'), 31) << qint64(64 * 1024) << tooLarge;
        QTest::newRow("1 MiB passed as it came, 64 KiB allowed")
            << QByteArray("identity") << QByteArray(1024 * 1024, 'x') << qint64(64 * 1024) << tooLarge;
        QTest::newRow("output exactly as allowed")
            << QByteArray("gzip") << Deflated(QByteArray(64 * 1024 - ContentDecoder::kMemberBytes, 'x'), 31)
            << qint64(64 * 1024) << int(ContentDecoder::Step::Ended);
        // The gzip layer's output is 1 MiB: only the layer between counts it.
        QTest::newRow("1 MiB between two layers, 64 KiB allowed")
            << QByteArray("gzip, gzip") << Deflated(Deflated(QByteArray(1024 * 1024, 'x'), 31), 31) << qint64(64 * 1024)
            << tooLarge;
        QTest::newRow("empty gzip members")
            << QByteArray("gzip") << emptyMember.repeated(100) << qint64(64 * 1024) << tooLarge;
        QTest::newRow("empty zstd frames")
            << QByteArray("zstd") << ZstdCompressed({}).repeated(100) << qint64(64 * 1024) << tooLarge;
        QTest::newRow("empty members, gzip, br")
            << QByteArray("gzip, br") << EmptyMembersUnderBrotli(4'000'000) << kCap << tooLarge;
        QTest::newRow("empty members, gzip, gzip, gzip, gzip")
            << QByteArray("gzip, gzip, gzip, gzip") << EmptyMembersUnderGzips(1'000'000, 100) << kCap << tooLarge;
    }
    void everyLayerHasItsAllowance()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, body);
        QFETCH(qint64, cap);
        QFETCH(int, end);
        const Decoded decoded = Decode(coding, body, body.size(), cap);
        QCOMPARE(int(decoded.end), end);
        QVERIFY(decoded.bytes.size() <= cap);
        // Once ended, it stays so.
        const ContentDecoder::Chosen chosen = ContentDecoder::forCoding(coding, cap);
        Decode(*chosen.decoder, body, body.size());
        QByteArrayView piece;
        QCOMPARE(int(chosen.decoder->step(piece)), end);
        QVERIFY(piece.isNull());
    }

    // A body that unpacks without end does not keep the decoder for the
    // whole of its work: each step hands a codec at most kStepBytes and
    // takes at most as many from it.
    void theWorkComesInSteps()
    {
        const QByteArray body = EmptyMembersUnderGzips(1'000'000, 100);
        const Decoded decoded = Decode("gzip, gzip, gzip, gzip", body, body.size());
        QCOMPARE(decoded.end, ContentDecoder::Step::TooLarge);
        // The allowance of 64 MiB, at 1 KiB for each empty member begun, is
        // spent over as many steps as members fit in 64 KiB of input.
        const qsizetype perStep = ContentDecoder::kStepBytes / Deflated({}, 31).size();
        QVERIFY2(decoded.steps >= kCap / ContentDecoder::kMemberBytes / perStep,
                 qPrintable(QString::number(decoded.steps)));
    }
};

QTEST_GUILESS_MAIN(ContentDecoderTest)
#include "content_decoder_test.moc"

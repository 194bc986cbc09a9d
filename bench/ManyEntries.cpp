#include "bench/ManyEntries.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace Tovrel {

namespace {

// Everyday words of Chinese blogs, the commonest first; each is drawn with
// a weight of 1 / rank, as the words of a language are used.
const char kWords[] =
    "的 了 是 我 在 不 有 和 也 就 人 都 一个 这 很 他 我们 你 说 去 上 她 还 没有 要 到 好 会 看 自己 "
    "时候 今天 什么 那 可以 知道 因为 所以 但是 一起 还是 已经 朋友 觉得 喜欢 生活 工作 时间 事情 现在 "
    "真的 孩子 妈妈 回家 吃饭 天气 早上 晚上 周末 下雨 心情 开心 一直 终于 突然 慢慢 非常 特别 有点 "
    "好像 可能 应该 需要 希望 记得 发现 看到 听到 电话 手机 电脑 学校 老师 同学 公司 城市 重庆 成都 "
    "北京 上海 广州 春天 夏天 秋天 冬天 阳光 火锅 咖啡 电影 音乐 照片 旅行 山城 江边 街道 小区 公园 "
    "散步 跑步 难过 忘记 决定 开始 结束 说话 网络 空间 日志 文章 读书 书店 地铁 公交 车站 机场 医院 "
    "超市 厨房 阳台 窗外 雾 雨 风 云 雪 花 树 猫 狗 茶 酒 水 面条 米饭 饺子 包子 豆浆 油条 辣椒 "
    "爸爸 奶奶 爷爷 家人 邻居 同事 领导 客户 项目 会议 加班 工资 房子 搬家 装修 衣服 鞋子 头发 "
    "身体 感冒 睡觉 起床 上班 下班 放假 过年 生日 礼物 蛋糕 红包 微信 QQ 博客 iPhone OK 2011 2012 "
    "长江 嘉陵江 解放碑 洪崖洞 磁器口 南山 夜景 灯光 楼下 对面 路上 门口 附近 外面 里面 一点 一下 "
    "一些 这样 那样 怎么 为什么 多少 几个 每天 昨天 明天 后来 以前 以后 最近 刚才 马上 好久 "
    "第一次 最后 其实 当然 虽然 而且 或者 如果 只是 不过 于是 然后 大家 别人 有人 没人 世界 "
    "故事 回忆 梦想 青春 爱情 幸福 温暖 安静 热闹 美丽 可爱 简单 快乐 辛苦 累 冷 热 香 甜 苦";

struct Vocabulary {
    QStringList words;
    std::vector<double> cumulative; // running sum of the weights
};

const Vocabulary &Words()
{
    static const Vocabulary vocabulary = [] {
        Vocabulary made;
        made.words = QString::fromUtf8(kWords).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        double sum = 0;
        for (qsizetype rank = 0; rank < made.words.size(); ++rank) {
            sum += 1.0 / double(rank + 1);
            made.cumulative.push_back(sum);
        }
        return made;
    }();
    return vocabulary;
}

// A generator of the same numbers for a seed on every run (a 64-bit LCG).
class Draw {
public:
    explicit Draw(quint64 seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    double unit()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state_ >> 11) / double(1ULL << 53);
    }
    int below(int limit) { return int(unit() * limit); }
    const QString &word()
    {
        const Vocabulary &vocabulary = Words();
        const double at = unit() * vocabulary.cumulative.back();
        const auto found = std::lower_bound(vocabulary.cumulative.begin(), vocabulary.cumulative.end(), at);
        return vocabulary.words.at(qsizetype(found - vocabulary.cumulative.begin()));
    }

private:
    quint64 state_;
};

const QString kStops[] = {QStringLiteral("，"), QStringLiteral("，"), QStringLiteral("。"),
                          QStringLiteral("！"), QStringLiteral("？"), QStringLiteral("……")};

QString Sentence(Draw &draw)
{
    QString sentence;
    const int words = 4 + draw.below(8);
    for (int n = 0; n < words; ++n) {
        const QString &word = draw.word();
        // Latin words and numbers stand apart from the Chinese around them.
        if (word.at(0).unicode() < 128)
            sentence += QLatin1Char(' ') + word + QLatin1Char(' ');
        else
            sentence += word;
    }
    return sentence + kStops[draw.below(6)];
}

QString Body(Draw &draw, int bytes)
{
    QString body;
    qsizetype size = 0;
    // Paragraphs until the next would pass the size: bodies of about it.
    while (size < bytes - 120) {
        QString paragraph = QStringLiteral("<p>");
        const int sentences = 2 + draw.below(3);
        for (int n = 0; n < sentences; ++n)
            paragraph += Sentence(draw);
        if (draw.below(8) == 0)
            paragraph += QStringLiteral("<br><img src=\"http://b%1.photo.store.qq.com/psb?/V1%2/a.jpg\">")
                             .arg(draw.below(300))
                             .arg(draw.below(1000000));
        paragraph += QStringLiteral("</p>");
        size += paragraph.toUtf8().size();
        body += paragraph;
    }
    return body;
}

QString Title(Draw &draw)
{
    QString title;
    const int words = 3 + draw.below(5);
    for (int n = 0; n < words; ++n)
        title += draw.word();
    return title;
}

} // namespace

QList<SeenEntry> ManyEntries(int feed, int count)
{
    QList<SeenEntry> entries;
    entries.reserve(count);
    for (int n = 0; n < count; ++n)
        entries.append(
            {QStringLiteral("http://user.qzone.qq.com/%1/blog/%2#entry")
                 .arg(1000000000 + feed)
                 .arg(1300000000 + qint64(n) * 7919),
             QStringLiteral("今天的天气真好，我们一起去公园散步吧%1").arg(n % 100, 2, 10, QLatin1Char('0'))});
    return entries;
}

QList<SeenEntry> ManyArchivedEntries(int feed, int count, int bodyBytes)
{
    QList<SeenEntry> entries = ManyEntries(feed, count);
    Draw draw{quint64(feed)};
    for (SeenEntry &entry : entries) {
        QString published =
            QStringLiteral("Mon, 02 May 2011 10:%1:00 +0800").arg(draw.below(60), 2, 10, QLatin1Char('0'));
        QString title = Title(draw);
        // The link is the key without "#entry".
        entry =
            SeenEntry(entry.key, std::move(title), entry.key.chopped(6), std::move(published), Body(draw, bodyBytes));
    }
    return entries;
}

} // namespace Tovrel

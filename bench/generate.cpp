#include "Generate.h"

#include "model/Chars.h"
#include "model/Morpheme.h"
#include "model/Num.h"
#include "model/Syllable.h"
#include "model/Text.h"
#include "model/Wordlist.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <random>

namespace bench {

namespace {

// Written as the import's normalisation leaves them (ʈʂ, not tʂ), so that the
// entries added directly equal those the import makes from the sheet.
const QStringList kInitials{"",   "p",  "pʰ", "m",  "f",   "t",  "tʰ", "n",  "l",  "ts", "tsʰ", "s", "ʈʂ",
                            "ʈʂʰ", "ʂ", "ʐ",  "tɕ", "tɕʰ", "ɕ", "k",  "kʰ", "ŋ",  "x",  "v",   "z"};
const QStringList kFinals{"a",  "o",   "ɤ",   "e",   "i",   "u",  "y",  "ɿ",  "ʅ",   "ai",
                          "ei", "au",  "ou",  "an",  "ən",  "aŋ", "əŋ", "oŋ", "ia",  "ie",
                          "iau", "iou", "ian", "in", "iaŋ", "iŋ", "ioŋ", "ua", "uo",  "uai",
                          "uei", "uan", "uən", "uaŋ", "yɛ", "yan", "yn", "ər", "aʔ", "əʔ"};
const QStringList kTones{"55", "35", "214", "51", "33", "21"};

const QString kCommon = QStringLiteral(
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后"
    "小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长"
    "知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最"
    "间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市"
    "眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计"
    "或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让"
    "认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办"
    "运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持"
    "取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞"
    "观争究包组造落视济喜离虽坏兴急鼻耳牙舌脚腿肚手指头发眉嘴鸡鸭鹅猪狗牛羊猫鼠虎蛇鱼虫鸟树草米饭菜肉油盐"
    "糖茶酒汤锅碗筷刀桌椅床被鞋帽衣裤雨雪云雷冰霜露泥沙土田河湖井桥坡岭沟洞");
const QStringList kNames{"文", "白", "又", "旧", "新", "老"};
const QStringList kMemos{"口语",   "少用", "老派", "新派",   "又读", "不常用",
                         "书面语", "借词", "存疑", "问发音人"};

using Rng = std::mt19937;

int below(Rng &rng, int n) { return int(rng() % unsigned(n)); }

// An index drawn with the given weights (cumulative, increasing).
int weighted(Rng &rng, const QVector<double> &cumulative) {
    const double x = std::uniform_real_distribution<double>(0.0, cumulative.constLast())(rng);
    return int(std::upper_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin());
}

QString pick(Rng &rng, const QStringList &list) { return list[below(rng, list.size())]; }

// A list of more than this many entries is a survey of several dialects.
constexpr int kOneDialect = 20000;
// The entries of each dialect of a survey, numbered on from the dialect before.
constexpr int kDialectEntries = 10000;

const QStringList kMoreInitials{"b", "d", "g", "ɓ", "ɗ", "ʔ", "ȵ", "ɦ", "β", "ɲ", "ʑ", "ɣ"};
const QStringList kMoreFinals{"ɛ",  "ɔ",  "ø",  "œ",  "iɛ", "uɛ", "yø", "ap", "at",
                              "ak", "ɐm", "ɐn", "ɐŋ", "ɔk", "ɛʔ", "ɪ",  "ʊ",  "æ"};
const QStringList kMoreTones{"55", "35", "214", "51", "33", "21", "13", "31", "44",
                             "24", "53", "22",  "45", "5",  "3",  "2",  "12", "42"};

struct Phonology {
    QStringList initials, finals, tones;
};

// Dialect 0 has the sound system above; every other one drops a few of its
// initials and finals, has some of its own, and tones of its own.
Phonology dialect(int d) {
    if (d == 0) return {kInitials, kFinals, kTones};
    Rng rng(7919u * unsigned(d));
    const auto vary = [&](QStringList list, int drop, const QStringList &more, int add) {
        for (int k = 0; k < drop; ++k) list.removeAt(1 + below(rng, list.size() - 1));
        for (int k = 0; k < add; ++k) {
            const QString extra = pick(rng, more);
            if (!list.contains(extra)) list << extra;
        }
        return list;
    };
    Phonology p;
    p.initials = vary(kInitials, 3, kMoreInitials, 3);
    p.finals = vary(kFinals, 5, kMoreFinals, 4);
    QStringList tones = kMoreTones;
    std::shuffle(tones.begin(), tones.end(), rng);
    p.tones = tones.mid(0, 5 + below(rng, 4));
    return p;
}

// Rows numbered from `first` on, in the dialect's sound system.
void add_dialect(QVector<Row> &rows, int first, int count, const Phonology &phonology, Rng &rng) {
    // Every combination of initial, final and tone is a possible syllable; in
    // a shuffled order, the k-th is used with a weight falling off as
    // 1 / (k + 10), as word frequencies do (Zipf–Mandelbrot).
    QVector<QString> syllables;
    for (const QString &i : phonology.initials)
        for (const QString &f : phonology.finals)
            for (const QString &t : phonology.tones) syllables << i + f + t;
    std::shuffle(syllables.begin(), syllables.end(), rng);
    QVector<double> cumulative;
    double sum = 0;
    for (int k = 0; k < syllables.size(); ++k) cumulative << (sum += 1.0 / (k + 10));

    // A third of the syllables of words carry a sandhi tone, written as
    // subscripts after the citation tone (pa55₃₃), drawn from a stream of
    // their own so that the rest of the list is what it was without them.
    Rng sandhiRng(7907u + unsigned(first));
    const auto withSandhi = [&](const QString &syllable) {
        if (below(sandhiRng, 3) != 0) return syllable;
        const int k = below(sandhiRng, phonology.tones.size());
        QString tone = phonology.tones[k];
        if (syllable.endsWith(tone)) tone = phonology.tones[(k + 1) % phonology.tones.size()];
        return syllable + chars::subscriptDigits(tone);
    };

    const QVector<double> variantCount{70, 92, 100};    // 1, 2 or 3 variants
    const QVector<double> syllableCount{35, 75, 92, 100}; // 1 to 4 syllables
    const text::CodePoints hanzi = text::codePoints(kCommon);

    for (int k = first; k < first + count; ++k) {
        Row row;
        row.num = QString::number(k);
        if (k % 47 == 0) row.num += QLatin1Char('a');
        const int glossLength = 1 + weighted(rng, {35, 85, 100});
        for (int c = 0; c < glossLength; ++c) row.gloss += text::fromCodePoint(hanzi[below(rng, hanzi.size())]);

        const int variants = 1 + weighted(rng, variantCount);
        QStringList cells;
        for (int v = 0; v < variants; ++v) {
            const int count = 1 + weighted(rng, syllableCount);
            QStringList syls;
            for (int s = 0; s < count; ++s) syls << syllables[weighted(rng, cumulative)];
            if (count > 1)
                for (QString &syl : syls) syl = withSandhi(syl);
            // A lone variant's name would become the memo on import; only
            // entries with several readings name them, as 文 and 白.
            const QString name = variants > 1 && below(rng, 2) ? pick(rng, kNames) : QString();
            row.variants.push_back({name, syls.join(QString())});
            QString cell = syls.join(below(rng, 10) < 3 ? QStringLiteral(" ") : QString());
            if (!name.isEmpty()) cell += QStringLiteral("（%1）").arg(name);
            cells << cell;
        }
        row.ipa = cells.join(QStringLiteral("；"));
        if (below(rng, 5) == 0) row.memo = pick(rng, kMemos);
        rows << row;
    }
}

} // namespace

QVector<Row> generate_rows(int n, unsigned seed) {
    Rng rng(seed);
    const int perDialect = n > kOneDialect ? kDialectEntries : n;
    QVector<Row> rows;
    rows.reserve(n);
    for (int d = 0, first = 1; first <= n; ++d, first += perDialect)
        add_dialect(rows, first, qMin(perDialect, n - first + 1), dialect(d), rng);
    return rows;
}

void add_rows(Wordlist &wl, const QVector<Row> &rows) {
    for (const Row &row : rows) wl.add_word(wl.make_num(row.num), row.gloss, row.variants, row.memo);
}

int add_morphemes(Wordlist &wl, int count, unsigned seed) {
    Rng rng(seed);
    // Every syllable occurrence, and the occurrences of each syllable.
    QVector<SyllableRef> all;
    QHash<QString, QVector<int>> bySyllable;
    for (const auto &item : wl.words)
        for (int i = 0; i < item.second->ipalist.size(); ++i)
            for (int j = 0; j < item.second->ipalist[i].syllables.size(); ++j) {
                const Syllable *s = item.second->ipalist[i].syllables[j];
                if (s->morpheme) continue;
                bySyllable[s->sm + QLatin1Char('|') + s->ym + QLatin1Char('|') + s->sd] << all.size();
                all << SyllableRef{item.first, i, j};
            }
    if (all.isEmpty()) return 0;
    QVector<bool> used(all.size(), false);

    int made = 0;
    for (int attempt = 0; made < count && attempt < count * 20; ++attempt) {
        // An occurrence drawn at random: common syllables get more morphemes.
        const int first = below(rng, all.size());
        if (used[first]) continue;
        const Syllable *s = wl.get_syl(all[first]);
        const QVector<int> &same = bySyllable[s->sm + QLatin1Char('|') + s->ym + QLatin1Char('|') + s->sd];
        QVector<SyllableRef> refs{all[first]};
        QVector<int> taken{first};
        const int want = 2 + below(rng, 3);
        for (int tries = 0; refs.size() < want && tries < 12; ++tries) {
            const int other = same[below(rng, same.size())];
            if (used[other] || taken.contains(other)) continue;
            refs << all[other];
            taken << other;
        }
        if (refs.size() < 2) continue;
        const Word *w = wl.words.value(all[first].num);
        const text::CodePoints gloss = text::codePoints(w->gloss);
        const QString name = text::fromCodePoint(gloss[below(rng, gloss.size())]);
        Morpheme *m = Morpheme::create(&wl, name, refs);
        if (!m) continue;
        if (below(rng, 7) == 0) m->memo = pick(rng, kMemos);
        for (int t : taken) used[t] = true;
        ++made;
    }
    return made;
}

QString write_xls(const QVector<Row> &rows, const QString &path) {
    // The writer is a small Perl program: it takes tab-separated rows.
    static const char script[] = R"PERL(
use strict;
use warnings;
my ($in, $out) = @ARGV;
# The same interface writes both formats.
my $class = $out =~ /\.xlsx$/ ? 'Excel::Writer::XLSX' : 'Spreadsheet::WriteExcel';
eval "require $class" or die $@;
open(my $fh, '<:encoding(UTF-8)', $in) or die "cannot read $in: $!\n";
my $wb = $class->new($out) or die "cannot create $out: $!\n";
my $ws = $wb->add_worksheet('wordlist');
my $r = 0;
while (my $line = <$fh>) {
    chomp $line;
    my @cells = split /\t/, $line, -1;
    for my $c (0 .. $#cells) {
        my $v = $cells[$c];
        next if $v eq '';
        if ($c == 0 && $v =~ /^[0-9]+$/) { $ws->write_number($r, $c, $v); }
        else { $ws->write_string($r, $c, $v); }
    }
    ++$r;
}
$wb->close() or die "cannot write $out: $!\n";
)PERL";

    const QString tsvPath = path + QStringLiteral(".tsv");
    const QString plPath = path + QStringLiteral(".pl");
    {
        QFile pl(plPath);
        if (!pl.open(QIODevice::WriteOnly) || pl.write(script) < 0) return pl.errorString();
        QFile tsv(tsvPath);
        if (!tsv.open(QIODevice::WriteOnly)) return tsv.errorString();
        QTextStream out(&tsv);
        out.setCodec("UTF-8");
        out << QStringLiteral("编号\t汉语\t记音\t备注\n");
        for (const Row &r : rows) out << r.num << '\t' << r.gloss << '\t' << r.ipa << '\t' << r.memo << '\n';
        out.flush();
        if (tsv.error() != QFile::NoError) return tsv.errorString();
    }
    QProcess perl;
    perl.start(QStringLiteral("perl"), {plPath, tsvPath, path});
    if (!perl.waitForFinished(600000)) return QStringLiteral("perl did not finish: ") + perl.errorString();
    QFile::remove(tsvPath);
    QFile::remove(plPath);
    if (perl.exitStatus() != QProcess::NormalExit || perl.exitCode() != 0)
        return QStringLiteral("perl failed: ") + QString::fromUtf8(perl.readAllStandardError());
    if (!QFileInfo(path).isFile()) return QStringLiteral("perl wrote no file");
    return QString();
}

} // namespace bench

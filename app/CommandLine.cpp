/*
 * Sorts the arguments into flags, one project path and an error text in a single pass that runs to
 * the end even after an error, and supplies the help and version texts.
 */
#include "app/CommandLine.h"

CommandLine CommandLine::parse(const QStringList &args) {
    CommandLine c;
    bool options = true;
    for (const QString &a : args) {
        if (options && a == QLatin1String("--")) {
            // From here on a name such as `-a.cb` is taken as the project, not as an unknown
            // option.
            options = false;
        } else if (options && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            c.help = true;
        } else if (options && a == QLatin1String("--version")) {
            c.version = true;
        } else if (options && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // A lone `-` is too short to get here and becomes the project. A later error replaces
            // this one.
            c.error = QStringLiteral("未知的选项%1").arg(a);
        } else if (!c.project.isEmpty()) {
            c.error = QStringLiteral("一次只能打开一个词表文件：%1").arg(a);
        } else {
            c.project = a;
        }
    }
    return c;
}

QString CommandLine::helpText() {
    return QStringLiteral("用法：jiyin [词表文件.cb]\n"
                          "记音：用国际音标记录方言词表的读音，整理声韵调、同音字表。\n"
                          "给出词表文件时，启动后即打开它。\n"
                          "\n"
                          "  -h, --help  显示本说明\n"
                          "  --version   显示版本\n"
                          "\n"
                          "不开窗口的批量工作（导入、导出、检查等）见 jiyin-cli --help。\n");
}

// JIYIN_VERSION has to be a string literal: it is joined to its neighbours at compile time.
QString CommandLine::versionText() { return QStringLiteral("jiyin " JIYIN_VERSION "\n"); }

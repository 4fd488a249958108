/*
 * Turns failures into the Chinese text a user reads: send_log_msg gives the general apology,
 * failure_cause the specific reason. The apology has two forms, chosen by whether support_address
 * yields anything. failure_cause sorts the captured exception by type and leaves the unrecognised
 * ones to describe_failure.
 */
#include "ui/Failure.h"

#include <QRegularExpression>

#include "exchange/Export.h"
#include "exchange/Import.h"
#include "model/ProjectFile.h"
#include "model/Wordlist.h"

#include <new>

QString support_address() {
    const QString address = QStringLiteral(JIYIN_SUPPORT_EMAIL).trimmed();
    // The domain must follow the @ directly and end the text, so a subdomain of it, or a longer
    // name that begins with it, does not count as a placeholder.
    static const QRegularExpression placeholder(QStringLiteral("@example\\.(org|com|net)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (address.isEmpty() || placeholder.match(address).hasMatch()) return QString();
    return address;
}

QString send_log_msg() {
    const QString address = support_address();
    if (address.isEmpty())
        return QStringLiteral("抱歉，程序内部发生了错误，出错的地方已记入日志（“日志”菜单的“查看日志”）。"
                              "为您造成的不便请您谅解。您可以退出程序重新打开词表 (.cb) 文件，"
                              "然后导出为Excel文件。");
    return QStringLiteral("抱歉，发生了错误。您可以将日志复制粘贴到文本文档或截图，发送至邮箱") + address +
           QStringLiteral("，邮件主题请标明“【记音程序相关】”，并简述您刚才的大致操作，帮助我们改进。"
                          "为您造成的不便请您谅解。您可以退出程序重新导入词表 (.cb) 文件，"
                          "然后导出为Excel文件。如果上述操作无法正常完成，请将词表 (.cb) "
                          "文件通过邮件发送至上述邮箱，我们会尽可能地帮助您提取您的记音。");
}

QString failure_cause(std::exception_ptr failure) {
    // Rethrowing a null pointer is undefined behaviour, so no failure gives an empty string.
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const ProjectFileError &e) {
        return e.detail;
    } catch (const ImportError &e) {
        return QString::fromStdString(e.what());
    } catch (const ExportError &e) {
        return QString::fromStdString(e.what());
    } catch (const SaveError &e) {
        return QStringLiteral("无法写入%1（%2）。").arg(e.path, e.reason);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足。");
    } catch (...) {
    }
    // Reached only through the catch-all, as each typed clause returns.
    return QStringLiteral("程序内部错误：") + describe_failure(failure);
}

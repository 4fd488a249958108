/*
 * Turns failures into text: an exception pointer becomes its demangled type and message, and an
 * errno value becomes a Chinese phrase or, for a code not listed, the words of strerror.
 */
#include "model/Failure.h"

#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString typeName(const std::type_info *type) {
    if (!type)
        return QStringLiteral("unknown exception");
    int status = 0;
    // The demangled name comes from malloc, so free has to release it; when demangling fails, the
    // raw name is returned instead.
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type->name());
}

} // namespace

QString describe_failure(std::exception_ptr failure) {
    if (!failure)
        return QStringLiteral("no failure");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        // typeid on the reference gives the type actually thrown, so a std::runtime_error caught
        // here keeps its own name.
        return typeName(&typeid(e)) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        // The type of something that is not a std::exception can be asked for only while its
        // handler runs.
        return typeName(abi::__cxa_current_exception_type()) + QStringLiteral(" (no message)");
    }
}

QString system_error_text(int code) {
    switch (code) {
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR: return QStringLiteral("路径中有一部分不是文件夹");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENOSPC: return QStringLiteral("磁盘已满");
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
    case EFBIG: return QStringLiteral("文件超过了系统允许的大小");
    case EROFS: return QStringLiteral("磁盘只能读取，不能写入");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    case ENOMEM: return QStringLiteral("内存不足");
    case EIO: return QStringLiteral("磁盘读写出错");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正被使用");
    default: break;
    }
    return QString::fromLocal8Bit(std::strerror(code));
}

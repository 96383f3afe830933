/*
 * Maps an errno value to a fixed Chinese sentence, with one text shared by codes that mean much
 * the same to a user.
 */
#include "document/system_error_text.h"

#include <cerrno>

namespace vel {

std::u16string SystemErrorText(int error) {
  switch (error) {
    case ENOENT:
      return u"该文件或文件夹不存在。";
    case EACCES:
    case EPERM:
      return u"没有访问该文件的权限。";
    case EROFS:
      return u"该文件所在的磁盘是只读的。";
    case EFBIG:
      return u"该文件太大。";
    case ENAMETOOLONG:
      return u"文件名太长。";
    // A used-up quota reads as a full disk.
    case ENOSPC:
    case EDQUOT:
      return u"磁盘空间不足。";
    case EISDIR:
      return u"这是一个文件夹，不是文件。";
    case ENOTDIR:
      return u"路径中的某一部分不是文件夹。";
    case ELOOP:
      return u"路径中的符号链接太多。";
    case EMFILE:
    case ENFILE:
      return u"打开的文件太多。";
    case ENOMEM:
      return u"内存不足。";
    case EIO:
      return u"读写磁盘时出错。";
    case EBUSY:
    case ETXTBSY:
      return u"该文件正被使用。";
    case EEXIST:
      return u"该文件已存在。";
    // Any other value, 0 included, gets this general text, so the result is never empty.
    default:
      return u"系统无法完成此操作。";
  }
}

}  // namespace vel

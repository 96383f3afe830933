// The built-in menu block and the map from menu command numbers to command
// records, as the program has always shipped them. The ids that the
// companion programs send (36868 Save, 36870 Close, 36923 Show/Hide Toolbox)
// follow from the order of the items here, so this block must not change.
#include <array>

#include "commands/menu_block.h"

namespace vel {
namespace {

// One item or header per line, as the block is laid out.
// clang-format off
constexpr uint8_t kBuiltInBlock[] = {
    0x00, 0x00, 0x0D, 0x00, 0xB1, 0x00,             // header: 0, check addend 13, 177 rows
    0x28, 0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, // level (menu bar): 552 bytes, 8 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x00, 0x00,                                     // end of properties
    0x01, 0x00,                                     // popup
    0x30, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, // level 文件(&F): 48 bytes, 17 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x01, 0x00, 0x00, 0x00,                         // title tag 1 "文件(&F)", end
    0x16, 0x80,                                     // command 22: record 24 新建文件(&N)
    0x10, 0x80,                                     // command 16: record 16 打开(&O)…
    0x00, 0x00,                                     // separator
    0x8B, 0x80,                                     // command 139: record 17 绘台课堂链接(&L)…
    0x91, 0x80,                                     // command 145: record 18 绘台交换空间(&X)…
    0x00, 0x00,                                     // separator
    0x11, 0x80,                                     // command 17: record 19 保存(&S)
    0x12, 0x80,                                     // command 18: record 20 另存为(&A)…
    0x59, 0x80,                                     // command 89: record 101 关闭(&C)
    0x00, 0x00,                                     // separator
    0x5E, 0x80,                                     // command 94: record 107 文档选项(&D)…
    0x00, 0x00,                                     // separator
    0x5F, 0x80,                                     // command 95: record 108 页面设置(&G)…
    0x60, 0x80,                                     // command 96: record 109 打印预览(&V)…
    0x61, 0x80,                                     // command 97: record 110 打印(&P)…
    0x00, 0x00,                                     // separator
    0x0F, 0x80,                                     // command 15: record 15 退出(&Q)
    0x01, 0x00,                                     // popup
    0x58, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x00, // level 编辑(&E): 88 bytes, 22 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x02, 0x00, 0x00, 0x00,                         // title tag 2 "编辑(&E)", end
    0x17, 0x80,                                     // command 23: record 25 撤消(&U)
    0x18, 0x80,                                     // command 24: record 26 重做(&R)
    0x00, 0x00,                                     // separator
    0x62, 0x80,                                     // command 98: record 111 剪切(&T)
    0x63, 0x80,                                     // command 99: record 112 复制(&C)
    0x64, 0x80,                                     // command 100: record 113 粘贴(&P)
    0x65, 0x80,                                     // command 101: record 114 清除(&E)
    0x00, 0x00,                                     // separator
    0x01, 0x00,                                     // popup
    0x1E, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, // level 操作类按钮(&B): 30 bytes, 8 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x09, 0x00, 0x00, 0x00,                         // title tag 9 "操作类按钮(&B)", end
    0x31, 0x80,                                     // command 49: record 51 隐藏/显示(&H)
    0x32, 0x80,                                     // command 50: record 52 动画(&A)…
    0x33, 0x80,                                     // command 51: record 53 移动(&M)…
    0x5A, 0x80,                                     // command 90: record 102 系列(&P)…
    0x76, 0x80,                                     // command 118: record 56 声音
    0x00, 0x00,                                     // separator
    0x34, 0x80,                                     // command 52: record 54 链接(&L)…
    0x35, 0x80,                                     // command 53: record 55 滚动(&S)…
    0x00, 0x00,                                     // separator
    0x2E, 0x80,                                     // command 46: record 48 全选(&A)
    0x2F, 0x80,                                     // command 47: record 49 选择父对象(&N)
    0x30, 0x80,                                     // command 48: record 50 选择子对象(&H)
    0x00, 0x00,                                     // separator
    0x8A, 0x80,                                     // command 138: record 139 剪裁图片到多边形
    0x00, 0x00,                                     // separator
    0x19, 0x80,                                     // command 25: record 27 分离/合并(&S)
    0x6B, 0x80,                                     // command 107: record 119 编辑定义(&E)…
    0x00, 0x00,                                     // separator
    0x4B, 0x80,                                     // command 75: record 81 属性(&O)…
    0x00, 0x00,                                     // separator
    0x4A, 0x80,                                     // command 74: record 80 参数选项(&F)…
    0x01, 0x00,                                     // popup
    0x86, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x00, // level 显示(&D): 134 bytes, 22 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x03, 0x00, 0x00, 0x00,                         // title tag 3 "显示(&D)", end
    0x01, 0x00,                                     // popup
    0x16, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, // level 点型(&P): 22 bytes, 4 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x16, 0x00, 0x00, 0x00,                         // title tag 22 "点型(&P)", end
    0x83, 0x80,                                     // command 131: record 94 最小(&D)
    0x84, 0x80,                                     // command 132: record 95 稍小(&S)
    0x85, 0x80,                                     // command 133: record 96 中等(&M)
    0x86, 0x80,                                     // command 134: record 97 最大(&L)
    0x01, 0x00,                                     // popup
    0x1E, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, // level 线型(&N): 30 bytes, 8 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x0E, 0x00, 0x00, 0x00,                         // title tag 14 "线型(&N)", end
    0x82, 0x80,                                     // command 130: record 90 极细(&H)
    0x52, 0x80,                                     // command 82: record 91 细线(&N)
    0x53, 0x80,                                     // command 83: record 92 中等(&M)
    0x81, 0x80,                                     // command 129: record 93 粗线(&K)
    0x00, 0x00,                                     // separator
    0x7F, 0x80,                                     // command 127: record 89 实线(&S)
    0x51, 0x80,                                     // command 81: record 88 虚线(&D)
    0x80, 0x80,                                     // command 128: record 87 点线(&O)
    0x01, 0x00,                                     // popup
    0x18, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, // level 颜色(&C): 24 bytes, 3 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x14, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, // tag 20 "颜色(&C)", 260 colour, no blob, end
    0x00, 0x00,                                     // separator
    0x5B, 0x80,                                     // command 91: record 103 参数(&P)…
    0x6A, 0x80,                                     // command 106: record 104 其它(&O)…
    0x57, 0x80,                                     // command 87: record 98 文本样式(&X)…
    0x00, 0x00,                                     // separator
    0x14, 0x80,                                     // command 20: record 22 隐藏对象(&H)
    0x15, 0x80,                                     // command 21: record 23 显示所有隐藏(&S)
    0x00, 0x00,                                     // separator
    0x43, 0x80,                                     // command 67: record 73 显示标签(&B)
    0x73, 0x80,                                     // command 115: record 123 标签(&L)…
    0x00, 0x00,                                     // separator
    0x1B, 0x80,                                     // command 27: record 29 追踪(&R)
    0x41, 0x80,                                     // command 65: record 71 擦除追踪踪迹(&E)
    0x00, 0x00,                                     // separator
    0x1A, 0x80,                                     // command 26: record 28 动画(&A)
    0x1C, 0x80,                                     // command 28: record 30 加速(&I)
    0x1D, 0x80,                                     // command 29: record 31 减速(&D)
    0x42, 0x80,                                     // command 66: record 72 停止动画(&S)
    0x00, 0x00,                                     // separator
    0x6C, 0x80,                                     // command 108: record 99 显示文本工具栏(&T)
    0x5C, 0x80,                                     // command 92: record 105 显示运动控制台(&M)
    0x4C, 0x80,                                     // command 76: record 82 显示工具箱(&O)
    0x01, 0x00,                                     // popup
    0x34, 0x00, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, // level 构造(&C): 52 bytes, 19 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x04, 0x00, 0x00, 0x00,                         // title tag 4 "构造(&C)", end
    0x00, 0x80,                                     // command 0: record 0 对象上的点(&P)
    0x01, 0x80,                                     // command 1: record 1 中点(&M)
    0x02, 0x80,                                     // command 2: record 2 交点(&I)
    0x00, 0x00,                                     // separator
    0x03, 0x80,                                     // command 3: record 3 线段(&S)
    0x40, 0x80,                                     // command 64: record 70 射线(&Y)
    0x3F, 0x80,                                     // command 63: record 69 直线(&L)
    0x04, 0x80,                                     // command 4: record 4 平行线(&E)
    0x05, 0x80,                                     // command 5: record 5 垂线(&D)
    0x06, 0x80,                                     // command 6: record 6 角平分线(&B)
    0x00, 0x00,                                     // separator
    0x07, 0x80,                                     // command 7: record 7 以圆心和圆周上的点绘圆
    0x08, 0x80,                                     // command 8: record 8 以圆心和半径绘圆(&R)
    0x66, 0x80,                                     // command 102: record 115 圆上的弧(&A)
    0x67, 0x80,                                     // command 103: record 116 过三点的弧(&3)
    0x00, 0x00,                                     // separator
    0x09, 0x80,                                     // command 9: record 9 内部(&N)
    0x00, 0x00,                                     // separator
    0x13, 0x80,                                     // command 19: record 21 轨迹(&U)
    0x01, 0x00,                                     // popup
    0x30, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, // level 变换(&T): 48 bytes, 17 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x05, 0x00, 0x00, 0x00,                         // title tag 5 "变换(&T)", end
    0x44, 0x80,                                     // command 68: record 74 标记中心(&N)
    0x45, 0x80,                                     // command 69: record 75 标记镜面(&M)
    0x46, 0x80,                                     // command 70: record 76 标记角度(&A)
    0x47, 0x80,                                     // command 71: record 77 标记比(&O)
    0x49, 0x80,                                     // command 73: record 79 标记向量(&V)
    0x48, 0x80,                                     // command 72: record 78 标记距离(&S)
    0x00, 0x00,                                     // separator
    0x0A, 0x80,                                     // command 10: record 10 平移(&T)…
    0x0B, 0x80,                                     // command 11: record 11 旋转(&R)…
    0x0C, 0x80,                                     // command 12: record 12 缩放(&D)…
    0x0D, 0x80,                                     // command 13: record 13 反射(&F)
    0x00, 0x00,                                     // separator
    0x69, 0x80,                                     // command 105: record 118 迭代(&I)…
    0x00, 0x00,                                     // separator
    0x87, 0x80,                                     // command 135: record 136 创建自定义变换(&C)…
    0x88, 0x80,                                     // command 136: record 137 编辑自定义变换(&E)…
    0x89, 0x80,                                     // command 137: record 138, transform section
    0x01, 0x00,                                     // popup
    0x32, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, // level 度量(&M): 50 bytes, 18 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x06, 0x00, 0x00, 0x00,                         // title tag 6 "度量(&M)", end
    0x20, 0x80,                                     // command 32: record 34 长度(&L)
    0x21, 0x80,                                     // command 33: record 35 距离(&D)
    0x22, 0x80,                                     // command 34: record 36 周长(&P)
    0x23, 0x80,                                     // command 35: record 37 圆周长(&C)
    0x24, 0x80,                                     // command 36: record 38 角度(&A)
    0x25, 0x80,                                     // command 37: record 39 面积(&E)
    0x26, 0x80,                                     // command 38: record 40 弧度角(&G)
    0x27, 0x80,                                     // command 39: record 41 弧长(&L)
    0x29, 0x80,                                     // command 41: record 43 半径(&R)
    0x2A, 0x80,                                     // command 42: record 44 比(&O)
    0x75, 0x80,                                     // command 117: record 127 点的值(&V)
    0x00, 0x00,                                     // separator
    0x2C, 0x80,                                     // command 44: record 46 坐标(&T)
    0x4D, 0x80,                                     // command 77: record 83 横坐标(&X)
    0x4E, 0x80,                                     // command 78: record 84 纵坐标(&Y)
    0x6D, 0x80,                                     // command 109: record 120 坐标距离(&I)
    0x6E, 0x80,                                     // command 110: record 121 斜率(&S)
    0x2D, 0x80,                                     // command 45: record 47 方程(&Q)
    0x01, 0x00,                                     // popup
    0x26, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, // level 数据(&N): 38 bytes, 12 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x15, 0x00, 0x00, 0x00,                         // title tag 21 "数据(&N)", end
    0x6F, 0x80,                                     // command 111: record 122 新建参数(&W)…
    0x00, 0x00,                                     // separator
    0x2B, 0x80,                                     // command 43: record 45 计算(&U)…
    0x00, 0x00,                                     // separator
    0x70, 0x80,                                     // command 112: record 124 制表(&T)
    0x71, 0x80,                                     // command 113: record 125 添加表中数据(&A)…
    0x72, 0x80,                                     // command 114: record 126 删除表中数据(&E)…
    0x00, 0x00,                                     // separator
    0x5D, 0x80,                                     // command 93: record 106 新建函数(&N)…
    0x00, 0x00,                                     // separator
    0x68, 0x80,                                     // command 104: record 117 定义导函数(&V)
    0x8C, 0x80,                                     // command 140: record 146 定义绘图函数(&D)
    0x01, 0x00,                                     // popup
    0x42, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, // level 绘图(&G): 66 bytes, 14 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x07, 0x00, 0x00, 0x00,                         // title tag 7 "绘图(&G)", end
    0x36, 0x80,                                     // command 54: record 57 定义坐标系(&D)
    0x37, 0x80,                                     // command 55: record 58 标记坐标系(&M)
    0x01, 0x00,                                     // popup
    0x18, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, // level 网格样式(&R): 24 bytes, 5 items
    0x00, 0x00,                                     // empty title and its pad byte
    0x0A, 0x00, 0x00, 0x00,                         // title tag 10 "网格样式(&R)", end
    0x3C, 0x80,                                     // command 60: record 65 极坐标网格(&P)
    0x3D, 0x80,                                     // command 61: record 66 方形网格(&S)
    0x3E, 0x80,                                     // command 62: record 67 矩形网格(&S)
    0x00, 0x00,                                     // separator
    0x74, 0x80,                                     // command 116: record 68 三角坐标轴(&T)
    0x00, 0x00,                                     // separator
    0x38, 0x80,                                     // command 56: record 59 显示网格(&G)
    0x90, 0x80,                                     // command 144: record 148 格点(&O)
    0x39, 0x80,                                     // command 57: record 60 自动吸附网格(&S)
    0x00, 0x00,                                     // separator
    0x8D, 0x80,                                     // command 141: record 63 在^A上绘制点(&V)…
    0x3A, 0x80,                                     // command 58: record 61 绘制点(&P)…
    0x8E, 0x80,                                     // command 142: record 62 绘制表中数据(&T)…
    0x00, 0x00,                                     // separator
    0x3B, 0x80,                                     // command 59: record 64 绘制新函数(&F)…
    0x8F, 0x80,                                     // command 143: record 147 绘制参数曲线(&C)…
    0xBE, 0x00,                                     // trailer: 177 + 13
};

constexpr std::array<uint8_t, kMenuCommandNumberCount> kMenuNumberRecords = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,    // 0..9
    10,  11,  12,  13,  14,  15,  16,  19,  20,  21,   // 10..19
    22,  23,  24,  25,  26,  27,  28,  29,  30,  31,   // 20..29
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,   // 30..39
    42,  43,  44,  45,  46,  47,  48,  49,  50,  51,   // 40..49
    52,  53,  54,  55,  57,  58,  59,  60,  61,  64,   // 50..59
    65,  66,  67,  69,  70,  71,  72,  73,  74,  75,   // 60..69
    76,  77,  78,  79,  80,  81,  82,  83,  84,  85,   // 70..79
    86,  88,  91,  92,  149, 149, 149, 98,  100, 101,  // 80..89
    102, 103, 105, 106, 107, 108, 109, 110, 111, 112,  // 90..99
    113, 114, 115, 116, 117, 118, 104, 119, 99,  120,  // 100..109
    121, 122, 124, 125, 126, 123, 68,  127, 56,  128,  // 110..119
    129, 130, 131, 132, 133, 134, 135, 89,  87,  93,   // 120..129
    90,  94,  95,  96,  97,  136, 137, 138, 139, 17,   // 130..139
    146, 63,  62,  147, 148, 18,                       // 140..145
};

}  // namespace

std::span<const uint8_t> BuiltInMenuBlock() {
  return kBuiltInBlock;
}

int32_t MenuNumberToRecord(int32_t number) {
  if (number < 0 || number >= kMenuCommandNumberCount) return kNoCommandRecord;
  return kMenuNumberRecords[static_cast<size_t>(number)];
}

}  // namespace vel

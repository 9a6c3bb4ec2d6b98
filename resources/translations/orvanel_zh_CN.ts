<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Orvanel</name>
    <message>
        <source>Orvanel Emulator</source>
        <translation>Orvanel 模拟器</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>Report a problem</source>
        <translation>报告问题</translation>
    </message>
    <message>
        <source>Updates available</source>
        <translation>有可用更新</translation>
    </message>
    <message>
        <source>Orvanel update available: %1</source>
        <translation>Orvanel 有可用更新：%1</translation>
    </message>
    <message>
        <source>Core update available: %1 %2</source>
        <translation>核心有可用更新：%1 %2</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>On</source>
        <translation>开</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Ask every time</source>
        <translation>每次询问</translation>
    </message>
    <message>
        <source>Show main window</source>
        <translation>显示主窗口</translation>
    </message>
    <message>
        <source>Minimize to tray</source>
        <translation>收进托盘</translation>
    </message>
    <message>
        <source>Quit Orvanel</source>
        <translation>退出 Orvanel</translation>
    </message>
    <message>
        <source>Display %1 · %2</source>
        <translation>显示器 %1 · %2</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Integer scaling when possible</source>
        <translation>尽可能使用整数倍缩放</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>适应窗口</translation>
    </message>
    <message>
        <source>Stretch</source>
        <translation>拉伸</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始比例</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>显示器比例</translation>
    </message>
    <message>
        <source>Low latency</source>
        <translation>低延迟</translation>
    </message>
    <message>
        <source>Balanced</source>
        <translation>均衡</translation>
    </message>
    <message>
        <source>Stable</source>
        <translation>稳定优先</translation>
    </message>
    <message>
        <source>Japan</source>
        <translation>日本</translation>
    </message>
    <message>
        <source>USA</source>
        <translation>美国</translation>
    </message>
    <message>
        <source>Europe</source>
        <translation>欧洲</translation>
    </message>
    <message>
        <source>Light gun</source>
        <translation>光枪</translation>
    </message>
    <message>
        <source>Driving</source>
        <translation>驾驶</translation>
    </message>
    <message>
        <source>Rhythm</source>
        <translation>音游</translation>
    </message>
    <message>
        <source>The graphics driver did not expose any Vulkan devices.</source>
        <translation>显卡驱动未提供任何 Vulkan 设备。</translation>
    </message>
    <message>
        <source>The requested graphics device was not found.</source>
        <translation>未找到指定名称的显卡。</translation>
    </message>
    <message>
        <source>The requested graphics device name matches multiple GPUs.</source>
        <translation>指定名称匹配多张显卡，请使用更准确的名称。</translation>
    </message>
    <message>
        <source>The selected graphics device type is unavailable.</source>
        <translation>未检测到所选类型的显卡。</translation>
    </message>
    <message>
        <source>No supported hardware GPU was found. Software rendering is unavailable.</source>
        <translation>未找到支持的硬件显卡，无法使用软件渲染。</translation>
    </message>
    <message>
        <source>The GPU lacks required rendering capabilities. See the missing features below.</source>
        <translation>显卡缺少必需的渲染能力，缺失项见下方。</translation>
    </message>
    <message>
        <source>The Vulkan graphics driver failed to initialize. Check the driver installation.</source>
        <translation>Vulkan 显卡驱动初始化失败，请检查驱动安装。</translation>
    </message>
    <message>
        <source>GPU initialization failed.</source>
        <translation>显卡初始化失败。</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>运行中</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>正在启动</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>正在停止</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>Missing</source>
        <translation>缺失</translation>
    </message>
    <message>
        <source>Crashed</source>
        <translation>已崩溃</translation>
    </message>
</context>
</TS>

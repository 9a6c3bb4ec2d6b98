<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>orvanel::GameCoreClient</name>
    <message>
        <source>Core command timed out.</source>
        <translation>核心命令超时。</translation>
    </message>
    <message>
        <source>Core message exceeds limit.</source>
        <translation>核心消息超出限制。</translation>
    </message>
    <message>
        <source>Incompatible game core.</source>
        <translation>游戏核心不兼容。</translation>
    </message>
    <message>
        <source>This core does not expose global configuration.</source>
        <translation>此核心未提供全局配置。</translation>
    </message>
    <message>
        <source>Core bootstrap and handshake capabilities disagree.</source>
        <translation>核心的启动方式与握手声明的能力不一致。</translation>
    </message>
    <message>
        <source>Core initialization failed.</source>
        <translation>核心初始化失败。</translation>
    </message>
    <message>
        <source>Stale core service response.</source>
        <translation>核心服务响应已过期。</translation>
    </message>
    <message>
        <source>Unexpected event identity.</source>
        <translation>事件标识异常。</translation>
    </message>
    <message>
        <source>Unexpected core reply.</source>
        <translation>核心回复异常。</translation>
    </message>
    <message>
        <source>Cannot send core command.</source>
        <translation>无法发送核心命令。</translation>
    </message>
    <message>
        <source>Settings changed; refresh before retrying</source>
        <translation>设置已更改；请刷新后重试</translation>
    </message>
    <message>
        <source>Diagnostic connection was unavailable or interrupted.</source>
        <translation>诊断连接不可用或已中断。</translation>
    </message>
    <message>
        <source>Core admission unavailable</source>
        <translation>核心暂时无法接受启动</translation>
    </message>
    <message>
        <source>Cannot create private IPC directory.</source>
        <translation>无法创建私有 IPC 目录。</translation>
    </message>
    <message>
        <source>This core&apos;s in-game overlay is incompatible (version %1; required %2). Update the core or Orvanel.</source>
        <translation>此核心的游戏内叠加层不兼容（版本 %1；需要 %2）。请更新核心或 Orvanel。</translation>
    </message>
    <message>
        <source>Cannot create the in-game overlay surface. Check available storage and try again.</source>
        <translation>无法创建游戏内叠加层。请检查可用存储空间后重试。</translation>
    </message>
    <message>
        <source>This core does not support CPU scheduling settings; its defaults are used.</source>
        <translation>此核心不支持 CPU 调度设置；将使用其默认设置。</translation>
    </message>
    <message>
        <source>Core exited unexpectedly (%1).</source>
        <translation>核心意外退出（%1）。</translation>
    </message>
    <message>
        <source>Core exited abnormally (%1).</source>
        <translation>核心异常退出（%1）。</translation>
    </message>
    <message>
        <source>Core exited before diagnostic transfer completed.</source>
        <translation>核心在诊断数据传输完成前退出。</translation>
    </message>
    <message>
        <source>Core exited before catalog validation completed.</source>
        <translation>核心在游戏目录验证完成前退出。</translation>
    </message>
    <message>
        <source>Core connection was lost.</source>
        <translation>与核心的连接已断开。</translation>
    </message>
    <message>
        <source>Core did not finish releasing its resources.</source>
        <translation>核心未能完成资源释放。</translation>
    </message>
    <message>
        <source>Could not request diagnostic evidence.</source>
        <translation>无法请求诊断数据。</translation>
    </message>
    <message>
        <source>This core does not provide structured diagnostics.</source>
        <translation>此核心不提供结构化诊断。</translation>
    </message>
    <message>
        <source>Invalid CPU policy report.</source>
        <translation>CPU 策略报告无效。</translation>
    </message>
    <message>
        <source>Invalid performance metrics.</source>
        <translation>性能数据无效。</translation>
    </message>
    <message>
        <source>Invalid game settings identity.</source>
        <translation>游戏设置的标识无效。</translation>
    </message>
    <message>
        <source>Invalid card export payload.</source>
        <translation>卡片导出数据无效。</translation>
    </message>
    <message>
        <source>Core catalog validation failed.</source>
        <translation>核心游戏目录验证失败。</translation>
    </message>
    <message>
        <source>Invalid input profile response.</source>
        <translation>输入配置响应无效。</translation>
    </message>
    <message>
        <source>Enter a non-negative whole number.</source>
        <translation>请输入非负整数。</translation>
    </message>
    <message>
        <source> clone</source>
        <translation> 克隆</translation>
    </message>
    <message>
        <source>No available clone name.</source>
        <translation>没有可用的克隆名称。</translation>
    </message>
    <message>
        <source>Reopen the saved SLE4442 card before exporting.</source>
        <translation>请先重新打开已保存的 SLE4442 卡片再导出。</translation>
    </message>
    <message>
        <source>Choose a local BIN destination.</source>
        <translation>请选择本地的 BIN 保存位置。</translation>
    </message>
    <message>
        <source>Export outside the managed game data directory.</source>
        <translation>请导出到受管理的游戏数据目录之外。</translation>
    </message>
    <message>
        <source>Cannot create private catalog directory.</source>
        <translation>无法创建私有游戏目录文件夹。</translation>
    </message>
    <message>
        <source>The core refused the connection.</source>
        <translation>核心拒绝了连接。</translation>
    </message>
    <message>
        <source>The core reported that the game crashed.</source>
        <translation>核心报告游戏已崩溃。</translation>
    </message>
    <message>
        <source>The core refused to open the game.</source>
        <translation>核心拒绝打开游戏。</translation>
    </message>
    <message>
        <source>The core refused to open its settings.</source>
        <translation>核心拒绝打开其设置。</translation>
    </message>
    <message>
        <source>The core refused to report its settings.</source>
        <translation>核心拒绝报告其设置。</translation>
    </message>
    <message>
        <source>The core refused to change the settings.</source>
        <translation>核心拒绝更改设置。</translation>
    </message>
    <message>
        <source>The core refused to change the audio settings.</source>
        <translation>核心拒绝更改音频设置。</translation>
    </message>
    <message>
        <source>The core refused to change the audio output.</source>
        <translation>核心拒绝更改音频输出。</translation>
    </message>
    <message>
        <source>The core refused to list the audio outputs.</source>
        <translation>核心拒绝列出音频输出。</translation>
    </message>
    <message>
        <source>The core refused to change the display settings.</source>
        <translation>核心拒绝更改显示设置。</translation>
    </message>
    <message>
        <source>The core refused to change the SD1 screen.</source>
        <translation>核心拒绝切换 SD1 画面。</translation>
    </message>
    <message>
        <source>The core refused to change the game window.</source>
        <translation>核心拒绝更改游戏窗口。</translation>
    </message>
    <message>
        <source>The core refused to change the patches.</source>
        <translation>核心拒绝更改补丁。</translation>
    </message>
    <message>
        <source>The core refused to change the card readers.</source>
        <translation>核心拒绝更改读卡器设置。</translation>
    </message>
    <message>
        <source>The core refused to create the card.</source>
        <translation>核心拒绝创建卡片。</translation>
    </message>
    <message>
        <source>The core refused to insert the card.</source>
        <translation>核心拒绝插入卡片。</translation>
    </message>
    <message>
        <source>The core refused to eject the card.</source>
        <translation>核心拒绝退出卡片。</translation>
    </message>
    <message>
        <source>The core refused to open the card.</source>
        <translation>核心拒绝打开卡片。</translation>
    </message>
    <message>
        <source>The core refused to save the card.</source>
        <translation>核心拒绝保存卡片。</translation>
    </message>
    <message>
        <source>The core refused to copy the card.</source>
        <translation>核心拒绝复制卡片。</translation>
    </message>
    <message>
        <source>The core refused to restore the card.</source>
        <translation>核心拒绝恢复卡片。</translation>
    </message>
    <message>
        <source>The core refused to preview the card.</source>
        <translation>核心拒绝预览卡片。</translation>
    </message>
    <message>
        <source>The core refused to delete the card.</source>
        <translation>核心拒绝删除卡片。</translation>
    </message>
    <message>
        <source>The core refused the crosshair image.</source>
        <translation>核心拒绝了准星图像。</translation>
    </message>
    <message>
        <source>The core refused to start the game.</source>
        <translation>核心拒绝启动游戏。</translation>
    </message>
    <message>
        <source>The core refused to stop the game.</source>
        <translation>核心拒绝停止游戏。</translation>
    </message>
    <message>
        <source>The core refused to close the session.</source>
        <translation>核心拒绝关闭会话。</translation>
    </message>
    <message>
        <source>The core refused the request.</source>
        <translation>核心拒绝了该请求。</translation>
    </message>
</context>
<context>
    <name>Orvanel</name>
    <message>
        <source>The input service refused the connection.</source>
        <translation>输入服务拒绝了连接。</translation>
    </message>
    <message>
        <source>The core refused to open the input settings.</source>
        <translation>核心拒绝打开输入设置。</translation>
    </message>
    <message>
        <source>Player details</source>
        <translation>玩家资料</translation>
    </message>
    <message>
        <source>Abilities and growth</source>
        <translation>能力与成长</translation>
    </message>
    <message>
        <source>Hidden content</source>
        <translation>隐藏内容</translation>
    </message>
    <message>
        <source>Card label</source>
        <translation>卡片标签</translation>
    </message>
    <message>
        <source>Unknown name is preserved unless edited</source>
        <translation>未知名字将保留，除非修改</translation>
    </message>
    <message>
        <source>Loading card…</source>
        <translation>正在读取卡片…</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>已保存</translation>
    </message>
    <message>
        <source>Restore previous version</source>
        <translation>恢复上一版本</translation>
    </message>
    <message>
        <source>Discard changes</source>
        <translation>放弃更改</translation>
    </message>
    <message>
        <source>Save card changes?</source>
        <translation>保存卡片更改？</translation>
    </message>
    <message>
        <source>Restore previous version?</source>
        <translation>恢复上一版本？</translation>
    </message>
    <message>
        <source>Delete character</source>
        <translation>删除字符</translation>
    </message>
    <message>
        <source>Select a position, then choose a character below.</source>
        <translation>先选择位置，再从下方选择字符。</translation>
    </message>
    <message>
        <source>Choose at least one character.</source>
        <translation>请至少选择一个字符。</translation>
    </message>
    <message>
        <source>Distance (km)</source>
        <translation>距离（公里）</translation>
    </message>
    <message>
        <source>Unknown value (preserved)</source>
        <translation>未知值（已保留）</translation>
    </message>
    <message>
        <source>MAX</source>
        <translation>已满</translation>
    </message>
    <message>
        <source>No record</source>
        <translation>无记录</translation>
    </message>
    <message>
        <source>Clear record</source>
        <translation>清除记录</translation>
    </message>
    <message>
        <source>Minutes / seconds / milliseconds</source>
        <translation>分 / 秒 / 毫秒</translation>
    </message>
    <message>
        <source>Player name</source>
        <translation>玩家名称</translation>
    </message>
    <message>
        <source>Game center</source>
        <translation>游戏中心</translation>
    </message>
    <message>
        <source>Team name</source>
        <translation>车队名称</translation>
    </message>
    <message>
        <source>Up to 15 UTF-8 bytes (5 Chinese characters or 15 ASCII characters).</source>
        <translation>最多 15 个 UTF-8 字节（5 个汉字或 15 个 ASCII 字符）。</translation>
    </message>
    <message>
        <source>Select all in group</source>
        <translation>全选本组</translation>
    </message>
    <message>
        <source>Clear group</source>
        <translation>清空本组</translation>
    </message>
    <message>
        <source>Unlock available items</source>
        <translation>解锁可用项目</translation>
    </message>
    <message>
        <source>Clear unequipped items</source>
        <translation>清除未装备项目</translation>
    </message>
    <message>
        <source>Acceleration</source>
        <translation>加速</translation>
    </message>
    <message>
        <source>Hidden</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>Sudden</source>
        <translation>突现</translation>
    </message>
    <message>
        <source>Concentration</source>
        <translation>专注</translation>
    </message>
    <message>
        <source>Stability</source>
        <translation>稳定</translation>
    </message>
    <message>
        <source>Precision</source>
        <translation>精准</translation>
    </message>
    <message>
        <source>Burst</source>
        <translation>爆发</translation>
    </message>
    <message>
        <source>Courage</source>
        <translation>勇气</translation>
    </message>
    <message>
        <source>Next level: experience %1 / %2 · games played %3 / %4</source>
        <translation>下一级：经验 %1 / %2 · 游戏次数 %3 / %4</translation>
    </message>
    <message>
        <source>Drag a chart point or adjust a value. Select a circle to choose the growth route.</source>
        <translation>拖动图表上的点或调整数值。选择圆圈以选定成长路线。</translation>
    </message>
    <message>
        <source>The growth route affects level-up rewards. Selecting one preserves all ability values.</source>
        <translation>成长路线影响升级奖励。选择路线不会改变任何能力值。</translation>
    </message>
    <message>
        <source>Hidden options</source>
        <translation>隐藏选项</translation>
    </message>
    <message>
        <source>Hidden songs</source>
        <translation>隐藏歌曲</translation>
    </message>
    <message>
        <source>FV charts</source>
        <translation>FV 谱面</translation>
    </message>
    <message>
        <source>PRO FV charts</source>
        <translation>PRO FV 谱面</translation>
    </message>
    <message>
        <source>Battles played</source>
        <translation>对战次数</translation>
    </message>
    <message>
        <source>Battles won</source>
        <translation>对战胜场</translation>
    </message>
    <message>
        <source>Games played</source>
        <translation>游戏次数</translation>
    </message>
    <message>
        <source>Win rate</source>
        <translation>胜率</translation>
    </message>
    <message>
        <source>Card saves remaining</source>
        <translation>剩余存卡次数</translation>
    </message>
    <message>
        <source>Counters range from 0 to 65535. Wins cannot exceed battles.</source>
        <translation>计数范围为 0 到 65535。胜场不能超过对战次数。</translation>
    </message>
    <message>
        <source>Wins cannot exceed battles.</source>
        <translation>胜场不能超过对战次数。</translation>
    </message>
    <message>
        <source>Normal song records</source>
        <translation>普通歌曲记录</translation>
    </message>
    <message>
        <source>These controls unlock availability. Select active play options inside the game.</source>
        <translation>这些控件只解锁可用性。请在游戏内选择实际使用的游玩选项。</translation>
    </message>
    <message>
        <source>Each item needs all three fragments. HIDDEN and SPEED require earlier tiers to be complete.</source>
        <translation>每个项目需要集齐全部三个碎片。HIDDEN 和 SPEED 需要先完成前面的等级。</translation>
    </message>
    <message>
        <source>Unlock all</source>
        <translation>全部解锁</translation>
    </message>
    <message>
        <source>Clear unlocks</source>
        <translation>清除解锁</translation>
    </message>
    <message>
        <source>Unlock group</source>
        <translation>解锁本组</translation>
    </message>
    <message>
        <source>Hidden song parts</source>
        <translation>隐藏歌曲碎片</translation>
    </message>
    <message>
        <source>Note appearance parts</source>
        <translation>音符外观碎片</translation>
    </message>
    <message>
        <source>Hidden charts</source>
        <translation>隐藏谱面</translation>
    </message>
    <message>
        <source>Costumes</source>
        <translation>服装</translation>
    </message>
    <message>
        <source>Note appearance</source>
        <translation>音符外观</translation>
    </message>
    <message>
        <source>Hidden modes</source>
        <translation>隐藏模式</translation>
    </message>
    <message>
        <source>SPECIAL / MASTER song records, not difficulty unlocks. Bon Bon 200 has no card record.</source>
        <translation>SPECIAL / MASTER 歌曲记录，并非难度解锁。Bon Bon 200 没有卡片记录。</translation>
    </message>
    <message>
        <source>SPECIAL records</source>
        <translation>SPECIAL 记录</translation>
    </message>
    <message>
        <source>MASTER records</source>
        <translation>MASTER 记录</translation>
    </message>
    <message>
        <source>Mark all records</source>
        <translation>标记全部记录</translation>
    </message>
    <message>
        <source>Clear play records</source>
        <translation>清除游玩记录</translation>
    </message>
    <message>
        <source>Songs played</source>
        <translation>歌曲游玩次数</translation>
    </message>
    <message>
        <source>Continue count</source>
        <translation>续关次数</translation>
    </message>
    <message>
        <source>Revival count</source>
        <translation>复活次数</translation>
    </message>
    <message>
        <source>Consecutive wins</source>
        <translation>连胜次数</translation>
    </message>
    <message>
        <source>Team and location</source>
        <translation>车队与地区</translation>
    </message>
    <message>
        <source>Vehicle configuration</source>
        <translation>车辆配置</translation>
    </message>
    <message>
        <source>Vehicle tuning</source>
        <translation>车辆调校</translation>
    </message>
    <message>
        <source>Performance allocation</source>
        <translation>性能分配</translation>
    </message>
    <message>
        <source>Modification workshop</source>
        <translation>改装车间</translation>
    </message>
    <message>
        <source>Driving controls</source>
        <translation>驾驶操控</translation>
    </message>
    <message>
        <source>Totals</source>
        <translation>总计</translation>
    </message>
    <message>
        <source>Time attack records</source>
        <translation>计时赛记录</translation>
    </message>
    <message>
        <source>Crash records</source>
        <translation>碰撞记录</translation>
    </message>
    <message>
        <source>%1 copy</source>
        <translation>%1 副本</translation>
    </message>
    <message>
        <source>Simulation speed</source>
        <translation>模拟速度</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>内存</translation>
    </message>
    <message>
        <source>Frame interval</source>
        <translation>帧间隔</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Quitting…</source>
        <translation>正在退出…</translation>
    </message>
    <message>
        <source>Kill</source>
        <translation>强制结束</translation>
    </message>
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
        <source>Display</source>
        <comment>monitor</comment>
        <translation>显示器</translation>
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
    <message>
        <source>Close Orvanel?</source>
        <translation>关闭 Orvanel？</translation>
    </message>
    <message>
        <source>Keep games running in the tray, or quit and stop all games?</source>
        <translation>要让游戏在托盘中继续运行，还是退出并停止所有游戏？</translation>
    </message>
    <message>
        <source>No system tray is available. Quitting will stop all games.</source>
        <translation>系统托盘不可用。退出将停止所有游戏。</translation>
    </message>
    <message>
        <source>Ask again next time</source>
        <translation>下次仍然询问</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Test build — online updates are disabled. Replace this build manually.</source>
        <translation>测试版本 — 在线更新已停用。请手动替换此版本。</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>公告</translation>
    </message>
    <message>
        <source>Systems</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>游戏库</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>图库</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Screenshot library</source>
        <translation>截图库</translation>
    </message>
    <message>
        <source>Install packages</source>
        <translation>安装核心或游戏包</translation>
    </message>
    <message>
        <source>Application updates</source>
        <translation>程序更新</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>存储</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>Launch diagnostics</source>
        <translation>启动诊断</translation>
    </message>
    <message>
        <source>Operation bindings</source>
        <translation>操作绑定</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Card size</source>
        <translation>卡片大小</translation>
    </message>
    <message>
        <source>Compact</source>
        <translation>紧凑</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>小</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>大</translation>
    </message>
    <message>
        <source>Extra large</source>
        <translation>特大</translation>
    </message>
    <message>
        <source>Ctrl + wheel to resize cards</source>
        <translation>Ctrl + 滚轮调整卡片大小</translation>
    </message>
    <message>
        <source>List view</source>
        <translation>列表视图</translation>
    </message>
    <message>
        <source>Grid view</source>
        <translation>网格视图</translation>
    </message>
    <message>
        <source>About Orvanel</source>
        <translation>关于 Orvanel</translation>
    </message>
    <message>
        <source>Meet %1, the silver fox of Orvanel.</source>
        <translation>来认识一下 %1，Orvanel 的银狐。</translation>
    </message>
    <message>
        <source>Artwork by %1</source>
        <translation>插画：%1</translation>
    </message>
    <message>
        <source>Version %1 · Author: %2</source>
        <translation>版本 %1 · 作者：%2</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>致谢</translation>
    </message>
    <message>
        <source>Thanks to the MAME project for its arcade hardware research and emulation work.</source>
        <translation>感谢 MAME 项目在街机硬件研究与模拟方面的工作。</translation>
    </message>
    <message>
        <source>Thanks to AsmJit for its JIT code generation library.</source>
        <translation>感谢 AsmJit 提供的 JIT 代码生成库。</translation>
    </message>
    <message>
        <source>Special Thanks</source>
        <translation>特别鸣谢</translation>
    </message>
    <message>
        <source>Thanks to %1 for the work and research on PGM hardware.</source>
        <translation>感谢 %1 在 PGM 硬件方面的工作与研究。</translation>
    </message>
    <message>
        <source>Thanks to %1 for ROM dumping and research.</source>
        <translation>感谢 %1 的 ROM 提取与研究工作。</translation>
    </message>
    <message>
        <source>Thanks to %1 for the collaborative technical research.
Be sure to try %1's new emulator as well.</source>
        <translation>感谢 %1 的协作技术研究。
也欢迎试试 %1 的新模拟器。</translation>
    </message>
    <message>
        <source>Additional thanks to %1 and %2 for their help with the project.</source>
        <translation>另外感谢 %1 和 %2 对本项目的帮助。</translation>
    </message>
    <message>
        <source>Thanks to %1 for clarifying how the link system works.</source>
        <translation>感谢 %1 阐明联机系统的工作原理。</translation>
    </message>
    <message>
        <source>Before your first game</source>
        <translation>开始第一个游戏之前</translation>
    </message>
    <message>
        <source>No core is installed yet. A core runs the games for its supported system; games are installed separately.</source>
        <translation>尚未安装任何核心。核心负责运行其所支持系统的游戏；游戏需要另行安装。</translation>
    </message>
    <message>
        <source>1. Open Install packages to download a core, or choose a local .ocore file.
2. Install a .opkg game package, or use Add game to select an existing game directory.
3. Select the game in your library and press Play.</source>
        <translation>1. 打开“安装软件包”下载核心，或选择本地 .ocore 文件。
2. 安装 .opkg 游戏包，或使用“添加游戏”选择已有的游戏目录。
3. 在游戏库中选择游戏，然后按“开始游戏”。</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message>
        <source>Unable to open directory</source>
        <translation>无法打开目录</translation>
    </message>
    <message>
        <source>Unable to open link</source>
        <translation>无法打开链接</translation>
    </message>
    <message>
        <source>Check that the directory exists and your file manager is available, or copy the path and open it manually.</source>
        <translation>请确认目录存在且文件管理器可用，或复制路径后手动打开。</translation>
    </message>
    <message>
        <source>Check your default browser, or copy the link and open it manually.</source>
        <translation>请检查默认浏览器，或复制链接后手动打开。</translation>
    </message>
    <message>
        <source>Copy path</source>
        <translation>复制路径</translation>
    </message>
    <message>
        <source>Copy link</source>
        <translation>复制链接</translation>
    </message>
    <message>
        <source>Backup source is not configured</source>
        <translation>备用源尚未配置</translation>
    </message>
    <message>
        <source>Wait for the current operation before changing update preferences</source>
        <translation>请等待当前操作完成后再修改更新设置</translation>
    </message>
    <message>
        <source>Online updates are disabled in test builds</source>
        <translation>测试构建已禁用在线更新</translation>
    </message>
    <message>
        <source>Update source is not configured</source>
        <translation>更新源尚未配置</translation>
    </message>
    <message>
        <source>Checking for updates</source>
        <translation>正在检查更新</translation>
    </message>
    <message>
        <source>Downloading update</source>
        <translation>正在下载更新</translation>
    </message>
    <message>
        <source>Verifying update</source>
        <translation>正在校验更新包</translation>
    </message>
    <message>
        <source>Cancelling</source>
        <translation>正在取消</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>发现新版本</translation>
    </message>
    <message>
        <source>Update failed</source>
        <translation>更新失败</translation>
    </message>
    <message>
        <source>Ready to restart</source>
        <translation>已准备好重启更新</translation>
    </message>
    <message>
        <source>Update source changed</source>
        <translation>更新来源已切换</translation>
    </message>
    <message>
        <source>Closing games and settings</source>
        <translation>正在关闭游戏和设置</translation>
    </message>
    <message>
        <source>No downloaded application update</source>
        <translation>没有已下载的应用更新</translation>
    </message>
    <message>
        <source>Application update source changed before restart</source>
        <translation>重启前应用更新源已更改</translation>
    </message>
    <message>
        <source>Check for an authenticated update first</source>
        <translation>请先检查经过验证的更新</translation>
    </message>
    <message>
        <source>Application update would downgrade or replace the same version</source>
        <translation>该应用更新会降级或覆盖相同版本</translation>
    </message>
    <message>
        <source>GitHub Latest application discovery is missing</source>
        <translation>未能从 GitHub 最新发布中找到应用</translation>
    </message>
    <message>
        <source>GitHub Latest did not select one full application package</source>
        <translation>GitHub 最新发布未指定唯一的完整应用安装包</translation>
    </message>
    <message>
        <source>Update candidate differs from the signed release index</source>
        <translation>更新候选版本与已签名的发布索引不一致</translation>
    </message>
    <message>
        <source>Application release history limit reached</source>
        <translation>应用发布历史记录已达上限</translation>
    </message>
    <message>
        <source>Application release index exceeds size limit</source>
        <translation>应用发布索引超出大小限制</translation>
    </message>
    <message>
        <source>Application source has an older release index</source>
        <translation>应用更新源的发布索引比已接受的旧</translation>
    </message>
    <message>
        <source>Application update cache changed</source>
        <translation>应用更新缓存已被更改</translation>
    </message>
    <message>
        <source>Application update cache exceeds size limit</source>
        <translation>应用更新缓存超出大小限制</translation>
    </message>
    <message>
        <source>Application update check timed out</source>
        <translation>应用更新检查超时</translation>
    </message>
    <message>
        <source>Application update notes exceed size limit</source>
        <translation>应用更新说明超出大小限制</translation>
    </message>
    <message>
        <source>Application updates require HTTPS</source>
        <translation>应用更新需要使用 HTTPS</translation>
    </message>
    <message>
        <source>Application version changed its signed package identity</source>
        <translation>应用版本的已签名安装包标识发生了变化</translation>
    </message>
    <message>
        <source>Cannot create application update cache</source>
        <translation>无法创建应用更新缓存</translation>
    </message>
    <message>
        <source>Cannot read authenticated application update</source>
        <translation>无法读取已验证的应用更新</translation>
    </message>
    <message>
        <source>Cannot read downloaded application package</source>
        <translation>无法读取已下载的应用安装包</translation>
    </message>
    <message>
        <source>Cannot save authenticated application update</source>
        <translation>无法保存已验证的应用更新</translation>
    </message>
    <message>
        <source>Cannot start the updater framework</source>
        <translation>无法启动更新框架</translation>
    </message>
    <message>
        <source>Cannot verify downloaded application package</source>
        <translation>无法校验已下载的应用安装包</translation>
    </message>
    <message>
        <source>Downloaded application package checksum mismatch</source>
        <translation>已下载的应用安装包校验和不匹配</translation>
    </message>
    <message>
        <source>Downloaded application package is missing or changed</source>
        <translation>已下载的应用安装包缺失或已被更改</translation>
    </message>
    <message>
        <source>Application package directory is unavailable</source>
        <translation>应用安装包目录不可用</translation>
    </message>
    <message>
        <source>Duplicate application platform index in GitHub Latest</source>
        <translation>GitHub 最新发布中有重复的应用平台索引</translation>
    </message>
    <message>
        <source>Duplicate full application version</source>
        <translation>完整应用版本重复</translation>
    </message>
    <message>
        <source>GitHub Latest application release is missing the requested platform update index</source>
        <translation>GitHub 最新应用发布缺少所需的平台更新索引</translation>
    </message>
    <message>
        <source>GitHub Latest index does not describe the Orvanel application</source>
        <translation>GitHub 最新发布的索引描述的不是 Orvanel 应用</translation>
    </message>
    <message>
        <source>GitHub Latest is not an application release; publish the application as Latest</source>
        <translation>GitHub 最新发布不是应用发布；请将应用发布为 Latest</translation>
    </message>
    <message>
        <source>GitHub Latest must be a published stable application release</source>
        <translation>GitHub 最新发布必须是已公开的稳定应用版本</translation>
    </message>
    <message>
        <source>GitHub application updates require a stable platform index</source>
        <translation>GitHub 应用更新需要稳定版平台索引</translation>
    </message>
    <message>
        <source>GitHub release version is required</source>
        <translation>需要 GitHub 发布版本</translation>
    </message>
    <message>
        <source>GitHub update source must be an owner/repository URL</source>
        <translation>GitHub 更新源必须是 owner/repository 形式的网址</translation>
    </message>
    <message>
        <source>Invalid GitHub Latest asset</source>
        <translation>GitHub 最新发布的资源无效</translation>
    </message>
    <message>
        <source>Invalid GitHub Latest asset list</source>
        <translation>GitHub 最新发布的资源列表无效</translation>
    </message>
    <message>
        <source>Invalid GitHub Latest response</source>
        <translation>GitHub 最新发布的响应无效</translation>
    </message>
    <message>
        <source>Invalid GitHub release asset URL</source>
        <translation>GitHub 发布资源网址无效</translation>
    </message>
    <message>
        <source>Invalid application asset</source>
        <translation>应用资源无效</translation>
    </message>
    <message>
        <source>Invalid application asset hash</source>
        <translation>应用资源哈希无效</translation>
    </message>
    <message>
        <source>Invalid application asset size</source>
        <translation>应用资源大小无效</translation>
    </message>
    <message>
        <source>Invalid application package filename</source>
        <translation>应用安装包文件名无效</translation>
    </message>
    <message>
        <source>Invalid application release index</source>
        <translation>应用发布索引无效</translation>
    </message>
    <message>
        <source>Invalid application release list</source>
        <translation>应用发布列表无效</translation>
    </message>
    <message>
        <source>Invalid application update cache identity</source>
        <translation>应用更新缓存标识无效</translation>
    </message>
    <message>
        <source>Invalid application update host</source>
        <translation>应用更新主机无效</translation>
    </message>
    <message>
        <source>Invalid application update source</source>
        <translation>应用更新源无效</translation>
    </message>
    <message>
        <source>Invalid or duplicate application asset filename</source>
        <translation>应用资源文件名无效或重复</translation>
    </message>
    <message>
        <source>Publisher key is not authorized for application releases</source>
        <translation>发布者密钥无权签署应用发布</translation>
    </message>
    <message>
        <source>Selected application version is absent from the signed index</source>
        <translation>所选应用版本不在已签名的索引中</translation>
    </message>
    <message>
        <source>Stable channel cannot install a prerelease application version</source>
        <translation>稳定渠道不能安装预发布版本</translation>
    </message>
    <message>
        <source>Unexpected application release identity</source>
        <translation>应用发布标识与预期不符</translation>
    </message>
    <message>
        <source>Wait for the package operation to finish</source>
        <translation>请等待安装包操作完成</translation>
    </message>
    <message>
        <source>Save or discard the input changes to continue</source>
        <translation>请先保存或放弃按键设置的更改</translation>
    </message>
    <message>
        <source>Waiting for games to exit</source>
        <translation>正在等待游戏退出</translation>
    </message>
    <message>
        <source>Waiting for input settings</source>
        <translation>正在等待按键设置完成</translation>
    </message>
    <message>
        <source>Closing input settings</source>
        <translation>正在关闭按键设置</translation>
    </message>
    <message>
        <source>Waiting for core settings</source>
        <translation>正在等待核心设置完成</translation>
    </message>
    <message>
        <source>Releasing the core</source>
        <translation>正在释放核心</translation>
    </message>
    <message>
        <source>Application update is being applied</source>
        <translation>正在应用程序更新</translation>
    </message>
    <message>
        <source>Unregistered content; review before removing</source>
        <translation>未登记内容；移除前请先核对</translation>
    </message>
    <message>
        <source>Retired content preserved</source>
        <translation>已保留的旧版内容</translation>
    </message>
    <message>
        <source>Staging files; review after installation finishes</source>
        <translation>安装暂存文件；请在安装结束后核对</translation>
    </message>
    <message>
        <source>No card</source>
        <translation>无卡片</translation>
    </message>
    <message>
        <source>The system denied the sandbox UID mapping; the game has not started.</source>
        <translation>系统拒绝了沙盒的 UID 映射；游戏未启动。</translation>
    </message>
    <message>
        <source>The game process ended with signal %1.</source>
        <translation>游戏进程因信号 %1 而结束。</translation>
    </message>
    <message>
        <source>The native Windows process reported an exception.</source>
        <translation>原生 Windows 进程报告了异常。</translation>
    </message>
    <message>
        <source>The native Linux process reported an unhandled fault.</source>
        <translation>原生 Linux 进程报告了未处理的故障。</translation>
    </message>
    <message>
        <source>The session timed out.</source>
        <translation>会话超时。</translation>
    </message>
    <message>
        <source>The game failed and its log could not be read. Inspect the available details.</source>
        <translation>游戏运行失败，且无法读取其日志。请查看现有的详细信息。</translation>
    </message>
    <message>
        <source>The process exited with code %1. No more specific cause was provided.</source>
        <translation>进程以代码 %1 退出，未提供更具体的原因。</translation>
    </message>
    <message>
        <source>Launch failed. No specific cause was provided; inspect the retained evidence.</source>
        <translation>启动失败，未提供具体原因；请查看保留的诊断数据。</translation>
    </message>
    <message>
        <source>Checking installed content</source>
        <translation>正在验证已安装内容</translation>
    </message>
    <message>
        <source>Checking game %1 of %2: %3</source>
        <translation>正在验证游戏 %1/%2：%3</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>Inspecting</source>
        <translation>正在读取安装包</translation>
    </message>
    <message>
        <source>Installing</source>
        <translation>正在安装</translation>
    </message>
    <message>
        <source>Uninstalling</source>
        <translation>正在移除</translation>
    </message>
    <message>
        <source>Verifying</source>
        <translation>正在校验</translation>
    </message>
    <message>
        <source>Installed</source>
        <translation>已安装</translation>
    </message>
    <message>
        <source>Uninstalled</source>
        <translation>已移除</translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>校验通过</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>操作失败</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>应用程序</translation>
    </message>
    <message>
        <source>Games and cores</source>
        <translation>游戏与核心</translation>
    </message>
    <message>
        <source>Package staging</source>
        <translation>软件包暂存区</translation>
    </message>
    <message>
        <source>Game installation directory</source>
        <translation>游戏安装目录</translation>
    </message>
    <message>
        <source>Saves and data</source>
        <translation>存档与数据</translation>
    </message>
    <message>
        <source>Core data</source>
        <translation>核心数据</translation>
    </message>
    <message>
        <source>Screenshots</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Cache</source>
        <translation>缓存</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Refreshing release cache</source>
        <translation>正在刷新发布缓存</translation>
    </message>
    <message>
        <source>Cache refreshed</source>
        <translation>缓存已刷新</translation>
    </message>
    <message>
        <source>Refresh failed</source>
        <translation>刷新失败</translation>
    </message>
    <message>
        <source>Caching package</source>
        <translation>正在缓存安装包</translation>
    </message>
    <message>
        <source>Downloading package</source>
        <translation>正在下载安装包</translation>
    </message>
    <message>
        <source>Verifying package</source>
        <translation>正在校验安装包</translation>
    </message>
    <message>
        <source>Package cached</source>
        <translation>软件包已缓存</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>Wait for the current package operation</source>
        <translation>请等待当前软件包操作完成</translation>
    </message>
    <message>
        <source>Refresh the selected source before downloading</source>
        <translation>下载前请先刷新所选的更新源</translation>
    </message>
    <message>
        <source>Only cores from the release catalog can be installed</source>
        <translation>只能安装发布目录中的核心</translation>
    </message>
    <message>
        <source>The selected release source changed; download the core again</source>
        <translation>所选的发布源已更改，请重新下载核心</translation>
    </message>
    <message>
        <source>This core version is no longer offered; check the catalog again</source>
        <translation>此核心版本已不再提供，请重新查看目录</translation>
    </message>
    <message>
        <source>Cannot create feed cache</source>
        <translation>无法创建发布信息缓存</translation>
    </message>
    <message>
        <source>Another feed refresh is in progress</source>
        <translation>另一个发布信息刷新正在进行</translation>
    </message>
    <message>
        <source>Network feed requires a publisher signature</source>
        <translation>网络发布信息必须带有发布者签名</translation>
    </message>
    <message>
        <source>An authenticated feed cannot be replaced by an unsigned feed</source>
        <translation>已验证的发布信息不能被未签名的发布信息替换</translation>
    </message>
    <message>
        <source>Feed belongs to another channel</source>
        <translation>发布信息属于其他渠道</translation>
    </message>
    <message>
        <source>Signing key is not authorized for this feed</source>
        <translation>签名密钥无权签署此发布信息</translation>
    </message>
    <message>
        <source>Cannot create feed staging</source>
        <translation>无法创建发布信息暂存区</translation>
    </message>
    <message>
        <source>Cannot stage feed</source>
        <translation>无法暂存发布信息</translation>
    </message>
    <message>
        <source>Cannot create feed snapshot directory</source>
        <translation>无法创建发布信息快照目录</translation>
    </message>
    <message>
        <source>Invalid feed cache pointer</source>
        <translation>发布信息缓存指针无效</translation>
    </message>
    <message>
        <source>Cached feed checksum mismatch</source>
        <translation>缓存的发布信息校验和不匹配</translation>
    </message>
    <message>
        <source>Cached publisher signature is missing</source>
        <translation>缓存的发布者签名缺失</translation>
    </message>
    <message>
        <source>Cached network feed is not authenticated</source>
        <translation>缓存的网络发布信息未经验证</translation>
    </message>
    <message>
        <source>Cached banner checksum mismatch</source>
        <translation>缓存的横幅图片校验和不匹配</translation>
    </message>
    <message>
        <source>Selected release is not in the authenticated index</source>
        <translation>所选版本不在已验证的发布索引中</translation>
    </message>
    <message>
        <source>Online core packages require an official package signature</source>
        <translation>在线核心软件包必须带有官方软件包签名</translation>
    </message>
    <message>
        <source>Release index does not match the package</source>
        <translation>发布索引与软件包不符</translation>
    </message>
    <message>
        <source>This core requires a newer Orvanel IPC version</source>
        <translation>此核心需要更新版本的 Orvanel IPC</translation>
    </message>
    <message>
        <source>This core lacks a required Orvanel capability</source>
        <translation>此核心缺少 Orvanel 所需的功能</translation>
    </message>
    <message>
        <source>The installed core has a different package identity</source>
        <translation>已安装的核心属于不同的软件包</translation>
    </message>
    <message>
        <source>Core not installed</source>
        <translation>未安装核心</translation>
    </message>
    <message>
        <source>Core files missing</source>
        <translation>核心文件缺失</translation>
    </message>
    <message>
        <source>Checking</source>
        <translation>正在检查</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>不可用</translation>
    </message>
    <message>
        <source>External</source>
        <translation>外部</translation>
    </message>
    <message>
        <source>Checking with installed core</source>
        <translation>正在由已安装的核心检查</translation>
    </message>
    <message>
        <source>Game package files missing</source>
        <translation>游戏包文件缺失</translation>
    </message>
    <message>
        <source>External content is unavailable; locate it again</source>
        <translation>外部内容不可用；请重新定位</translation>
    </message>
    <message>
        <source>The installed core did not recognize this content; verify or update the package</source>
        <translation>已安装的核心无法识别此内容；请校验或更新软件包</translation>
    </message>
    <message>
        <source>Core Ready</source>
        <translation>核心就绪</translation>
    </message>
    <message>
        <source>Playable</source>
        <translation>可游玩</translation>
    </message>
    <message>
        <source>In Game</source>
        <translation>可进入游戏</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>IGS PC-derived arcade platforms spanning multiple cabinet generations.</source>
        <translation>源自 IGS PC、涵盖多代机台的街机平台。</translation>
    </message>
    <message>
        <source>Konami PowerPC arcade platform with Voodoo-class graphics.</source>
        <translation>采用 Voodoo 级图形的 Konami PowerPC 街机平台。</translation>
    </message>
    <message>
        <source>IGS PC rhythm game using IGS036A security hardware.</source>
        <translation>使用 IGS036A 安全硬件的 IGS PC 音乐节奏游戏。</translation>
    </message>
    <message>
        <source>IGS027A-based rhythm title.</source>
        <translation>基于 IGS027A 的音乐节奏游戏。</translation>
    </message>
    <message>
        <source>Percussion rhythm title for IGS PC hardware.</source>
        <translation>IGS PC 硬件上的打击乐节奏游戏。</translation>
    </message>
    <message>
        <source>Police-action title for Konami Viper hardware.</source>
        <translation>Konami Viper 硬件上的警察动作游戏。</translation>
    </message>
    <message>
        <source>Dual-display light-gun title for Konami Viper.</source>
        <translation>Konami Viper 上的双屏光枪游戏。</translation>
    </message>
    <message>
        <source>Hardware generation</source>
        <translation>硬件世代</translation>
    </message>
    <message>
        <source>E-Series board generation selected for automatic composition.</source>
        <translation>自动组合时选用的 E 系列主板世代。</translation>
    </message>
    <message>
        <source>Security device</source>
        <translation>安全器件</translation>
    </message>
    <message>
        <source>Security ASIC family used by the title.</source>
        <translation>游戏使用的安全 ASIC 系列。</translation>
    </message>
    <message>
        <source>Legacy OSS gain</source>
        <translation>旧版 OSS 增益</translation>
    </message>
    <message>
        <source>Gain applied to legacy OSS audio output.</source>
        <translation>应用于旧版 OSS 音频输出的增益。</translation>
    </message>
    <message>
        <source>Input sample interval</source>
        <translation>输入采样间隔</translation>
    </message>
    <message>
        <source>Cabinet input sampling period.</source>
        <translation>机台输入的采样周期。</translation>
    </message>
    <message>
        <source>Machine region</source>
        <translation>机台地区</translation>
    </message>
    <message>
        <source>Region presented by the emulated cabinet.</source>
        <translation>模拟机台所呈现的地区。</translation>
    </message>
    <message>
        <source>Power-on test mode</source>
        <translation>开机测试模式</translation>
    </message>
    <message>
        <source>Hold the cabinet test input during boot.</source>
        <translation>启动时按住机台测试输入。</translation>
    </message>
    <message>
        <source>Secondary display</source>
        <translation>副显示器</translation>
    </message>
    <message>
        <source>Enable the physical secondary video feed when supported.</source>
        <translation>在支持时启用实体副显示器视频输出。</translation>
    </message>
    <message>
        <source>Cabinet profile</source>
        <translation>机台配置</translation>
    </message>
    <message>
        <source>Cabinet-specific input and output topology.</source>
        <translation>机台专用的输入输出拓扑。</translation>
    </message>
    <message>
        <source>Input service executable is unavailable</source>
        <translation>输入服务可执行文件不可用</translation>
    </message>
    <message>
        <source>Cannot create private input IPC directory</source>
        <translation>无法创建专用输入 IPC 目录</translation>
    </message>
    <message>
        <source>Input service timed out; draft retained</source>
        <translation>输入服务超时；草稿已保留</translation>
    </message>
    <message>
        <source>Input service disconnected; draft retained</source>
        <translation>输入服务已断开；草稿已保留</translation>
    </message>
    <message>
        <source>Oversized input response</source>
        <translation>输入响应过大</translation>
    </message>
    <message>
        <source>Unexpected input response identity</source>
        <translation>输入响应标识异常</translation>
    </message>
    <message>
        <source>Core lacks input configuration capability</source>
        <translation>核心缺少输入配置能力</translation>
    </message>
    <message>
        <source>Input bootstrap and handshake capabilities disagree</source>
        <translation>输入服务的启动方式与握手声明的能力不一致</translation>
    </message>
    <message>
        <source>Input initialization failed</source>
        <translation>输入服务初始化失败</translation>
    </message>
    <message>
        <source>Cannot write input command</source>
        <translation>无法写入输入命令</translation>
    </message>
    <message>
        <source>Input service exited before confirming a clean release</source>
        <translation>输入服务在确认正常释放前已退出</translation>
    </message>
    <message>
        <source>This core cannot select regional input profiles; update the core</source>
        <translation>此核心无法选择地区输入配置；请更新核心</translation>
    </message>
    <message>
        <source>Stale input service response</source>
        <translation>输入服务响应已过期</translation>
    </message>
    <message>
        <source>Input reply expected</source>
        <translation>应为输入回复</translation>
    </message>
    <message>
        <source>Invalid input response</source>
        <translation>输入响应无效</translation>
    </message>
    <message>
        <source>Core did not confirm durable input save; draft retained</source>
        <translation>核心未确认输入已持久保存；草稿已保留</translation>
    </message>
    <message>
        <source>Core returned an invalid native input choice</source>
        <translation>核心返回了无效的原生输入选择</translation>
    </message>
    <message>
        <source>Core opened another native input choice</source>
        <translation>核心打开了另一个原生输入选择</translation>
    </message>
    <message>
        <source>Oversized physical key catalog</source>
        <translation>物理按键目录过大</translation>
    </message>
    <message>
        <source>Cannot update input focus</source>
        <translation>无法更新输入焦点</translation>
    </message>
    <message>
        <source>Invalid running input response</source>
        <translation>运行中的输入响应无效</translation>
    </message>
    <message>
        <source>Input configuration is unavailable</source>
        <translation>输入配置不可用</translation>
    </message>
    <message>
        <source>Cannot read input profile</source>
        <translation>无法读取输入配置文件</translation>
    </message>
    <message>
        <source>Input service cannot continue the transaction</source>
        <translation>输入服务无法继续此事务</translation>
    </message>
    <message>
        <source>Unexpected input transaction phase</source>
        <translation>输入事务阶段异常</translation>
    </message>
    <message>
        <source>Core rejected the input operation</source>
        <translation>核心拒绝了输入操作</translation>
    </message>
    <message>
        <source>This core did not negotiate aim profile support</source>
        <translation>此核心未协商瞄准配置支持</translation>
    </message>
    <message>
        <source>Cannot assign selected device</source>
        <translation>无法分配所选设备</translation>
    </message>
    <message>
        <source>Save acknowledgement has no matching snapshot</source>
        <translation>保存确认没有匹配的快照</translation>
    </message>
    <message>
        <source>Cannot submit input draft</source>
        <translation>无法提交输入草稿</translation>
    </message>
    <message>
        <source>Wait for the game to finish starting before editing input</source>
        <translation>请等待游戏启动完成后再编辑输入</translation>
    </message>
    <message>
        <source>This core cannot reload input while a game is running</source>
        <translation>此核心无法在游戏运行时重新加载输入</translation>
    </message>
    <message>
        <source>Running core cannot read input settings; try again when the current command completes</source>
        <translation>运行中的核心无法读取输入设置；请在当前命令完成后重试</translation>
    </message>
    <message>
        <source>Running core cannot save input settings</source>
        <translation>运行中的核心无法保存输入设置</translation>
    </message>
    <message>
        <source>Game stopped during input request; reopen settings to verify the result</source>
        <translation>游戏在输入请求期间停止；请重新打开设置以确认结果</translation>
    </message>
    <message>
        <source>Running core rejected the input operation</source>
        <translation>运行中的核心拒绝了输入操作</translation>
    </message>
    <message>
        <source>Running core did not confirm the saved input draft</source>
        <translation>运行中的核心未确认已保存的输入草稿</translation>
    </message>
    <message>
        <source>Running game stopped; reopen input settings</source>
        <translation>运行中的游戏已停止；请重新打开输入设置</translation>
    </message>
    <message>
        <source>Game stopped during input save; reopen settings to verify the result</source>
        <translation>游戏在保存输入期间停止；请重新打开设置以确认结果</translation>
    </message>
    <message>
        <source>Input capture cancelled</source>
        <translation>输入捕获已取消</translation>
    </message>
    <message>
        <source>Device disconnected</source>
        <translation>设备已断开</translation>
    </message>
    <message>
        <source>Preparing input capture</source>
        <translation>正在准备输入捕获</translation>
    </message>
    <message>
        <source>Invalid learning ticket</source>
        <translation>学习票据无效</translation>
    </message>
    <message>
        <source>Listening for input</source>
        <translation>正在监听输入</translation>
    </message>
    <message>
        <source>Input captured</source>
        <translation>已捕获输入</translation>
    </message>
    <message>
        <source>Input capture timed out</source>
        <translation>输入捕获超时</translation>
    </message>
    <message>
        <source>Opening MIDI input</source>
        <translation>正在打开 MIDI 输入</translation>
    </message>
    <message>
        <source>Waiting for MIDI input</source>
        <translation>正在等待 MIDI 输入</translation>
    </message>
    <message>
        <source>Device assigned for this session</source>
        <translation>已为本次会话分配设备</translation>
    </message>
    <message>
        <source>Input service could not accept the save</source>
        <translation>输入服务无法接受保存</translation>
    </message>
    <message>
        <source>Save could not be confirmed; reopen this region to verify</source>
        <translation>无法确认保存；请重新打开此地区以确认</translation>
    </message>
    <message>
        <source>%1 — Preview</source>
        <translation>%1 — 预览</translation>
    </message>
    <message>
        <source>INTERFACE PREVIEW</source>
        <translation>界面预览</translation>
    </message>
    <message>
        <source>Core integration is pending. This window previews game entry and session controls.</source>
        <translation>核心集成尚未完成。此窗口预览游戏的进入方式和会话控制。</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>正在停止…</translation>
    </message>
    <message>
        <source>■  Stop</source>
        <translation>■  停止</translation>
    </message>
    <message>
        <source>Core unavailable</source>
        <translation>核心不可用</translation>
    </message>
    <message>
        <source>Preparing core…</source>
        <translation>正在准备核心…</translation>
    </message>
    <message>
        <source>Checking availability before opening settings…</source>
        <translation>打开设置前正在检查可用性…</translation>
    </message>
    <message>
        <source>Stop the running game before editing these bindings.</source>
        <translation>请先停止正在运行的游戏，再编辑这些按键绑定。</translation>
    </message>
    <message>
        <source>IGS PC is in use by another application. Close the standalone emulator normally, then try again.</source>
        <translation>IGS PC 正被其他应用程序使用。请正常关闭独立模拟器，然后重试。</translation>
    </message>
    <message>
        <source>The input service is unavailable. Check the core installation.</source>
        <translation>输入服务不可用。请检查核心安装。</translation>
    </message>
    <message>
        <source>The core is busy. Please try again after the current operation finishes.</source>
        <translation>核心正忙。请在当前操作完成后重试。</translation>
    </message>
    <message>
        <source>Cabinet configuration</source>
        <translation>机台配置</translation>
    </message>
    <message>
        <source>Cards</source>
        <translation>卡片</translation>
    </message>
    <message>
        <source>Patches</source>
        <translation>补丁</translation>
    </message>
    <message>
        <source>Window settings</source>
        <translation>窗口设置</translation>
    </message>
    <message>
        <source>Game volume</source>
        <translation>游戏音量</translation>
    </message>
    <message>
        <source>Konami Viper · Core settings</source>
        <translation>Konami Viper · 核心设置</translation>
    </message>
    <message>
        <source>IGS PC · Core settings</source>
        <translation>IGS PC · 核心设置</translation>
    </message>
    <message>
        <source>All systems</source>
        <translation>全部系统</translation>
    </message>
    <message>
        <source>All status</source>
        <translation>全部状态</translation>
    </message>
    <message>
        <source>Other screenshots</source>
        <translation>其他截图</translation>
    </message>
    <message>
        <source>Release year</source>
        <translation>发行年份</translation>
    </message>
    <message>
        <source>Genre</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>制造商</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>玩家人数</translation>
    </message>
    <message>
        <source>Compatibility</source>
        <translation>兼容性</translation>
    </message>
    <message>
        <source>Perfect</source>
        <translation>完美</translation>
    </message>
    <message>
        <source>Has issues</source>
        <translation>存在问题</translation>
    </message>
    <message>
        <source>Execution backend</source>
        <translation>执行后端</translation>
    </message>
    <message>
        <source>Choose by compatible AOT availability</source>
        <translation>按兼容 AOT 可用性自动选择</translation>
    </message>
    <message>
        <source>Use core setting</source>
        <translation>使用核心设置</translation>
    </message>
    <message>
        <source>Native</source>
        <translation>原生</translation>
    </message>
    <message>
        <source>Emulated</source>
        <translation>模拟</translation>
    </message>
    <message>
        <source>Using the installed Native override.</source>
        <translation>正在使用已安装的原生覆盖。</translation>
    </message>
    <message>
        <source>Using the core&apos;s built-in Native AOT.</source>
        <translation>正在使用核心内置的原生 AOT。</translation>
    </message>
    <message>
        <source>No compatible Native AOT is available.</source>
        <translation>没有可用的兼容原生 AOT。</translation>
    </message>
    <message>
        <source>Mahjong play</source>
        <translation>麻将对局</translation>
    </message>
    <message>
        <source>Local CPU play works without a server. Changes apply at the next start.</source>
        <translation>本地电脑对局无需服务器。更改将在下次启动时生效。</translation>
    </message>
    <message>
        <source>Local CPU play</source>
        <translation>本地电脑对局</translation>
    </message>
    <message>
        <source>Linked cabinets</source>
        <translation>联机机台</translation>
    </message>
    <message>
        <source>Cabinet %1 ID</source>
        <translation>机台 %1 编号</translation>
    </message>
    <message>
        <source>Cabinet display</source>
        <translation>机台显示</translation>
    </message>
    <message>
        <source>Combined window</source>
        <translation>合并窗口</translation>
    </message>
    <message>
        <source>Separate windows</source>
        <translation>独立窗口</translation>
    </message>
    <message>
        <source>F11 toggles only the focused window on its current display. Closing any game window ends the session.</source>
        <translation>F11 只切换当前显示器上获得焦点的窗口。关闭任一游戏窗口都会结束会话。</translation>
    </message>
    <message>
        <source>Click a cabinet view or press Tab to choose the keyboard-controlled cabinet.</source>
        <translation>点击机台画面或按 Tab 选择由键盘控制的机台。</translation>
    </message>
    <message>
        <source> · Opened</source>
        <translation> · 已打开</translation>
    </message>
    <message>
        <source>Adds host audio latency; applies at the next start.</source>
        <translation>会增加主机音频延迟；下次启动时生效。</translation>
    </message>
    <message>
        <source>Applied at startup. Original game files are not modified.</source>
        <translation>启动时应用。不会修改原始游戏文件。</translation>
    </message>
    <message>
        <source>Applies immediately to this game. 100% is the original volume.</source>
        <translation>立即应用于此游戏。100% 为原始音量。</translation>
    </message>
    <message>
        <source>Audio smoothing</source>
        <translation>音频平滑</translation>
    </message>
    <message>
        <source>BIN (*.bin)</source>
        <translation>BIN (*.bin)</translation>
    </message>
    <message>
        <source>Cabinet %1</source>
        <translation>机台 %1</translation>
    </message>
    <message>
        <source>Card created.</source>
        <translation>已创建卡片。</translation>
    </message>
    <message>
        <source>Card entering</source>
        <translation>卡片进入中</translation>
    </message>
    <message>
        <source>Card exported.</source>
        <translation>已导出卡片。</translation>
    </message>
    <message>
        <source>Card seated</source>
        <translation>卡片已就位</translation>
    </message>
    <message>
        <source>Changes apply at the next start.</source>
        <translation>更改将在下次启动时生效。</translation>
    </message>
    <message>
        <source>Clone</source>
        <translation>克隆</translation>
    </message>
    <message>
        <source>Cloned “%1”.</source>
        <translation>已克隆“%1”。</translation>
    </message>
    <message>
        <source>Configure patches before starting the game.</source>
        <translation>请在启动游戏前配置补丁。</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>Connecting to core</source>
        <translation>正在连接核心</translation>
    </message>
    <message>
        <source>Create and select</source>
        <translation>创建并选择</translation>
    </message>
    <message>
        <source>Created “%1”.</source>
        <translation>已创建“%1”。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete card</source>
        <translation>删除卡片</translation>
    </message>
    <message>
        <source>Delete card?</source>
        <translation>删除卡片？</translation>
    </message>
    <message>
        <source>Delete “%1” and all its saved progress? This also deletes its previous version and cannot be undone.</source>
        <translation>删除“%1”及其所有存档进度？这也会删除其上一版本，且无法撤销。</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>已断开</translation>
    </message>
    <message>
        <source>Don&apos;t save</source>
        <translation>不保存</translation>
    </message>
    <message>
        <source>Each window supports F11 independently. Closing either window ends the session.</source>
        <translation>每个窗口可分别使用 F11。关闭任一窗口都会结束会话。</translation>
    </message>
    <message>
        <source>Edit card</source>
        <translation>编辑卡片</translation>
    </message>
    <message>
        <source>Eject card</source>
        <translation>退出卡片</translation>
    </message>
    <message>
        <source>Eject this card?</source>
        <translation>退出这张卡片？</translation>
    </message>
    <message>
        <source>Enable card readers</source>
        <translation>启用读卡器</translation>
    </message>
    <message>
        <source>Export BIN…</source>
        <translation>导出 BIN…</translation>
    </message>
    <message>
        <source>Export SLE4442 BIN</source>
        <translation>导出 SLE4442 BIN</translation>
    </message>
    <message>
        <source>F11 also switches fullscreen.</source>
        <translation>也可按 F11 切换全屏。</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Image scaling</source>
        <translation>画面缩放</translation>
    </message>
    <message>
        <source>Insert card</source>
        <translation>插入卡片</translation>
    </message>
    <message>
        <source>Inserted: </source>
        <translation>已插入：</translation>
    </message>
    <message>
        <source>Keep aspect ratio</source>
        <translation>保持宽高比</translation>
    </message>
    <message>
        <source>Keep editing</source>
        <translation>继续编辑</translation>
    </message>
    <message>
        <source>Make sure the game has finished saving.</source>
        <translation>请确认游戏已完成存档。</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>New card</source>
        <translation>新建卡片</translation>
    </message>
    <message>
        <source>No card inserted</source>
        <translation>未插入卡片</translation>
    </message>
    <message>
        <source>No card selected</source>
        <translation>未选择卡片</translation>
    </message>
    <message>
        <source>No verified patches for this revision.</source>
        <translation>此版本没有经过验证的补丁。</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Output: </source>
        <translation>输出：</translation>
    </message>
    <message>
        <source>P1 + P2 separate windows</source>
        <translation>P1 + P2 独立窗口</translation>
    </message>
    <message>
        <source>P1 + P2 side by side</source>
        <translation>P1 + P2 并排</translation>
    </message>
    <message>
        <source>P1 only</source>
        <translation>仅 P1</translation>
    </message>
    <message>
        <source>P2 only</source>
        <translation>仅 P2</translation>
    </message>
    <message>
        <source>PM1+ uses cards in China and Taiwan. Select one of those game regions before playing with a card.</source>
        <translation>PM1+ 在中国大陆和台湾地区使用卡片。使用卡片游玩前，请选择其中一个游戏地区。</translation>
    </message>
    <message>
        <source>Reader </source>
        <translation>读卡器 </translation>
    </message>
    <message>
        <source>Reader fault</source>
        <translation>读卡器故障</translation>
    </message>
    <message>
        <source>Reader stopped</source>
        <translation>读卡器已停止</translation>
    </message>
    <message>
        <source>Readers are disabled this session. Stop the game to configure them.</source>
        <translation>本次会话已禁用读卡器。请停止游戏后再进行配置。</translation>
    </message>
    <message>
        <source>Ready to insert</source>
        <translation>可以插卡</translation>
    </message>
    <message>
        <source>Return to game</source>
        <translation>返回游戏</translation>
    </message>
    <message>
        <source>SD1 screen</source>
        <translation>SD1 画面</translation>
    </message>
    <message>
        <source>SD3 can only use the card selected at startup this session.</source>
        <translation>本次会话中，SD3 只能使用启动时选择的卡片。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save patch changes?</source>
        <translation>保存补丁更改？</translation>
    </message>
    <message>
        <source>Saved for the next launch. Games started separately are not modified.</source>
        <translation>保存供下次启动使用。不会修改单独启动的游戏。</translation>
    </message>
    <message>
        <source>Scope window</source>
        <translation>瞄准镜窗口</translation>
    </message>
    <message>
        <source>Stretch fills the window without preserving proportions. Applies at the next start.</source>
        <translation>拉伸会填满窗口而不保持比例。下次启动时生效。</translation>
    </message>
    <message>
        <source>Stretch to fill</source>
        <translation>拉伸填满</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>系统默认</translation>
    </message>
    <message>
        <source>The game is not running.</source>
        <translation>游戏未在运行。</translation>
    </message>
    <message>
        <source>Unknown state</source>
        <translation>未知状态</translation>
    </message>
    <message>
        <source>Unsaved patch changes</source>
        <translation>补丁更改未保存</translation>
    </message>
    <message>
        <source>Use core default</source>
        <translation>使用核心默认值</translation>
    </message>
    <message>
        <source>Windowed</source>
        <translation>窗口化</translation>
    </message>
    <message>
        <source>GAMES</source>
        <translation>游戏</translation>
    </message>
    <message>
        <source>Favorites only</source>
        <translation>仅显示收藏</translation>
    </message>
    <message>
        <source>Add game</source>
        <translation>添加游戏</translation>
    </message>
    <message>
        <source>Search your collection</source>
        <translation>搜索游戏库</translation>
    </message>
    <message>
        <source>No matching games</source>
        <translation>没有匹配的游戏</translation>
    </message>
    <message>
        <source>Add a core or game package</source>
        <translation>添加核心或游戏软件包</translation>
    </message>
    <message>
        <source>Manage packages</source>
        <translation>管理安装包</translation>
    </message>
    <message>
        <source>Core settings</source>
        <translation>核心设置</translation>
    </message>
    <message>
        <source>More options</source>
        <translation>更多选项</translation>
    </message>
    <message>
        <source>%1 game</source>
        <translation>%1 个游戏</translation>
    </message>
    <message>
        <source>%1 games</source>
        <translation>%1 个游戏</translation>
    </message>
    <message>
        <source>%1 titles · Placeholder</source>
        <translation>%1 个标题 · 占位</translation>
    </message>
    <message>
        <source>System cursor</source>
        <translation>系统光标</translation>
    </message>
    <message>
        <source>Display %1</source>
        <translation>显示器 %1</translation>
    </message>
    <message>
        <source>Not assigned</source>
        <translation>未分配</translation>
    </message>
    <message>
        <source>Crosshair settings are unavailable.</source>
        <translation>准星设置不可用。</translation>
    </message>
    <message>
        <source>The selected display cannot be matched. Select its display binding again.</source>
        <translation>无法匹配所选显示器。请重新选择其显示器绑定。</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>键盘</translation>
    </message>
    <message>
        <source>Stop the running game before editing another game&apos;s input settings</source>
        <translation>请先停止正在运行的游戏，再编辑其他游戏的输入设置</translation>
    </message>
    <message>
        <source>This key is unavailable. Try another key; Esc cancels.</source>
        <translation>此按键不可用。请尝试其他按键；按 Esc 取消。</translation>
    </message>
    <message>
        <source>Add to favorites</source>
        <translation>添加到收藏</translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation>从收藏中移除</translation>
    </message>
    <message>
        <source>Operation bindings · stop game first</source>
        <translation>操作绑定 · 请先停止游戏</translation>
    </message>
    <message>
        <source>Dump contributors</source>
        <translation>提取贡献者</translation>
    </message>
    <message>
        <source>Previous screenshot</source>
        <translation>上一张截图</translation>
    </message>
    <message>
        <source>Next screenshot</source>
        <translation>下一张截图</translation>
    </message>
    <message>
        <source>Delete screenshot</source>
        <translation>删除截图</translation>
    </message>
    <message>
        <source>Screenshot %1</source>
        <translation>截图 %1</translation>
    </message>
    <message>
        <source>Delete screenshot?</source>
        <translation>删除截图？</translation>
    </message>
    <message>
        <source>Delete “%1”? This cannot be undone.</source>
        <translation>删除“%1”？此操作无法撤销。</translation>
    </message>
    <message>
        <source>Game packages (.opkg)</source>
        <translation>游戏包 (.opkg)</translation>
    </message>
    <message>
        <source>Choose file…</source>
        <translation>选择文件…</translation>
    </message>
    <message>
        <source>Choose folder…</source>
        <translation>选择文件夹…</translation>
    </message>
    <message>
        <source>Local games (non-.opkg)</source>
        <translation>本地游戏（非 .opkg）</translation>
    </message>
    <message>
        <source>Local files stay where they are. The installed core checks whether they can run.</source>
        <translation>本地文件保留在原位置。已安装的核心会检查它们能否运行。</translation>
    </message>
    <message>
        <source>Checking game media…</source>
        <translation>正在检查游戏媒体…</translation>
    </message>
    <message>
        <source>Already in library</source>
        <translation>已在游戏库中</translation>
    </message>
    <message>
        <source>Add to library</source>
        <translation>添加到游戏库</translation>
    </message>
    <message>
        <source>Choose game media</source>
        <translation>选择游戏媒体</translation>
    </message>
    <message>
        <source>Choose installed game directory</source>
        <translation>选择已安装的游戏目录</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Choose where to install games before your first installation.</source>
        <translation>首次安装前，请选择游戏的安装位置。</translation>
    </message>
    <message>
        <source>New games use this directory. Existing games stay in their current locations. Cores and saved data keep their fixed locations.</source>
        <translation>新游戏将使用此目录。现有游戏保留在当前位置。核心和存档数据保持其固定位置。</translation>
    </message>
    <message>
        <source>Continue installation</source>
        <translation>继续安装</translation>
    </message>
    <message>
        <source>Choose game installation directory</source>
        <translation>选择游戏安装目录</translation>
    </message>
    <message>
        <source>Choose a local game installation directory</source>
        <translation>请选择本地游戏安装目录</translation>
    </message>
    <message>
        <source>Choose an absolute game installation directory</source>
        <translation>请选择绝对路径的游戏安装目录</translation>
    </message>
    <message>
        <source>Choose an existing game installation directory</source>
        <translation>请选择已存在的游戏安装目录</translation>
    </message>
    <message>
        <source>Game installation directory must not be a symbolic link</source>
        <translation>游戏安装目录不能是符号链接</translation>
    </message>
    <message>
        <source>Choose an empty folder or this library&apos;s game installation directory</source>
        <translation>请选择空文件夹或此游戏库的游戏安装目录</translation>
    </message>
    <message>
        <source>Game installation directory is not writable</source>
        <translation>游戏安装目录不可写入</translation>
    </message>
    <message>
        <source>Cannot create game package storage</source>
        <translation>无法创建游戏包存储</translation>
    </message>
    <message>
        <source>Another library operation is in progress</source>
        <translation>另一项游戏库操作正在进行</translation>
    </message>
    <message>
        <source>The file system of the folder %1 does not support file locks.</source>
        <translation>文件夹 %1 所在的文件系统不支持文件锁。</translation>
    </message>
    <message>
        <source>Cannot use the lock file %1: %2</source>
        <translation>无法使用锁文件 %1：%2</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>它不是普通文件。</translation>
    </message>
    <message>
        <source>Cannot save game installation directory</source>
        <translation>无法保存游戏安装目录</translation>
    </message>
    <message>
        <source>Start button</source>
        <translation>开始按钮</translation>
    </message>
    <message>
        <source>Steering</source>
        <translation>转向</translation>
    </message>
    <message>
        <source>Accelerator</source>
        <translation>油门</translation>
    </message>
    <message>
        <source>Brake</source>
        <translation>刹车</translation>
    </message>
    <message>
        <source>Mouse</source>
        <translation>鼠标</translation>
    </message>
    <message>
        <source>Mouse wheel</source>
        <translation>鼠标滚轮</translation>
    </message>
    <message>
        <source>Other inputs</source>
        <translation>其他输入</translation>
    </message>
    <message>
        <source>Custom controller</source>
        <translation>自定义控制器</translation>
    </message>
    <message>
        <source>Button 17</source>
        <translation>按钮 17</translation>
    </message>
    <message>
        <source>Left stick · horizontal</source>
        <translation>左摇杆 · 水平</translation>
    </message>
    <message>
        <source>Input bindings</source>
        <translation>输入绑定</translation>
    </message>
    <message>
        <source>Preview with synthetic bindings</source>
        <translation>使用合成绑定的预览</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>Left stick</source>
        <translation>左摇杆</translation>
    </message>
    <message>
        <source>Right stick</source>
        <translation>右摇杆</translation>
    </message>
    <message>
        <source>Left / right</source>
        <translation>左 / 右</translation>
    </message>
    <message>
        <source>Up / down</source>
        <translation>上 / 下</translation>
    </message>
    <message>
        <source>Top edge · rear side above</source>
        <translation>顶边 · 背面朝上</translation>
    </message>
    <message>
        <source>Trackpad</source>
        <translation>触控板</translation>
    </message>
    <message>
        <source>Touchpad</source>
        <translation>触摸板</translation>
    </message>
    <message>
        <source>Stick</source>
        <translation>摇杆</translation>
    </message>
    <message>
        <source>C stick</source>
        <translation>C 摇杆</translation>
    </message>
    <message>
        <source>Back buttons · sides as held</source>
        <translation>背键 · 按握持方向分左右</translation>
    </message>
    <message>
        <source>Front function buttons · sides as held</source>
        <translation>正面功能键 · 按握持方向分左右</translation>
    </message>
    <message>
        <source>Side rail buttons · sides as held</source>
        <translation>侧轨按键 · 按握持方向分左右</translation>
    </message>
    <message>
        <source>Outer shoulder buttons · sides as held</source>
        <translation>外侧肩键 · 按握持方向分左右</translation>
    </message>
    <message>
        <source>Left hand</source>
        <translation>左手</translation>
    </message>
    <message>
        <source>Right hand</source>
        <translation>右手</translation>
    </message>
    <message>
        <source>Enlarge the window to save or discard your changes.</source>
        <translation>请放大窗口以保存或放弃更改。</translation>
    </message>
    <message>
        <source>Enlarge the game window to edit settings comfortably.</source>
        <translation>请放大游戏窗口以便编辑设置。</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <source>In game</source>
        <translation>游戏内</translation>
    </message>
    <message>
        <source>Window title</source>
        <translation>窗口标题</translation>
    </message>
    <message>
        <source>Panel</source>
        <translation>面板</translation>
    </message>
    <message>
        <source>Top left</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>Top right</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>Bottom left</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>Bottom right</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>帧率</translation>
    </message>
    <message>
        <source>CPU usage</source>
        <translation>CPU 占用</translation>
    </message>
    <message>
        <source>Frame interval graph</source>
        <translation>帧间隔图</translation>
    </message>
    <message>
        <source>Performance statistics</source>
        <translation>性能统计</translation>
    </message>
    <message>
        <source>Applies to all games</source>
        <translation>适用于所有游戏</translation>
    </message>
    <message>
        <source>Display mode</source>
        <translation>显示方式</translation>
    </message>
    <message>
        <source>Statistics style</source>
        <translation>统计样式</translation>
    </message>
    <message>
        <source>Panel opacity</source>
        <translation>面板不透明度</translation>
    </message>
    <message>
        <source>Statistics position</source>
        <translation>统计位置</translation>
    </message>
    <message>
        <source>Text size</source>
        <translation>文字大小</translation>
    </message>
    <message>
        <source>Statistics text size</source>
        <translation>统计文字大小</translation>
    </message>
    <message>
        <source>Metrics</source>
        <translation>指标</translation>
    </message>
    <message>
        <source>Hide unavailable metrics</source>
        <translation>隐藏不可用的指标</translation>
    </message>
    <message>
        <source>Preview · Example values</source>
        <translation>预览 · 示例数值</translation>
    </message>
    <message>
        <source>No metrics selected</source>
        <translation>未选择指标</translation>
    </message>
    <message>
        <source>Statistics are off</source>
        <translation>统计已关闭</translation>
    </message>
    <message>
        <source>In fullscreen, title-bar statistics use the in-game style.</source>
        <translation>全屏时，标题栏统计使用游戏内样式。</translation>
    </message>
    <message>
        <source>Memory and CPU include the core and its worker processes. CPU 100% means one logical processor.</source>
        <translation>内存和 CPU 包含核心及其工作进程。CPU 100% 表示一个逻辑处理器。</translation>
    </message>
    <message>
        <source>Choose a game…</source>
        <translation>选择游戏…</translation>
    </message>
    <message>
        <source>Error recorded</source>
        <translation>已记录错误</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>已结束</translation>
    </message>
    <message>
        <source>In progress</source>
        <translation>进行中</translation>
    </message>
    <message>
        <source>Unknown time</source>
        <translation>未知时间</translation>
    </message>
    <message>
        <source>Report saved</source>
        <translation>报告已保存</translation>
    </message>
    <message>
        <source>Saved locally, never sent automatically. Logs may contain local paths and device names.</source>
        <translation>仅保存在本地，不会自动发送。日志可能包含本地路径和设备名称。</translation>
    </message>
    <message>
        <source>Open report folder</source>
        <translation>打开报告文件夹</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Preparing report…</source>
        <translation>正在准备报告…</translation>
    </message>
    <message>
        <source>Save report file…</source>
        <translation>保存报告文件…</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Choose screenshot</source>
        <translation>选择截图</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.webp)</source>
        <translation>图像 (*.png *.jpg *.jpeg *.webp)</translation>
    </message>
    <message>
        <source>Save report file</source>
        <translation>保存报告文件</translation>
    </message>
    <message>
        <source>The report file is ready to share.</source>
        <translation>报告文件已可分享。</translation>
    </message>
    <message>
        <source>Your unfinished report has been restored.</source>
        <translation>已恢复你未完成的报告。</translation>
    </message>
    <message>
        <source>What would you like to report?</source>
        <translation>你想报告什么？</translation>
    </message>
    <message>
        <source>Game problem</source>
        <translation>游戏问题</translation>
    </message>
    <message>
        <source>Other problem or suggestion</source>
        <translation>其他问题或建议</translation>
    </message>
    <message>
        <source>What happened?</source>
        <translation>发生了什么？</translation>
    </message>
    <message>
        <source>What happened, or what would you like to improve?</source>
        <translation>发生了什么，或者你希望改进什么？</translation>
    </message>
    <message>
        <source>Change screenshot…</source>
        <translation>更换截图…</translation>
    </message>
    <message>
        <source>Add screenshot…</source>
        <translation>添加截图…</translation>
    </message>
    <message>
        <source>Remove screenshot</source>
        <translation>移除截图</translation>
    </message>
    <message>
        <source>Include crash dump (may contain process memory)</source>
        <translation>包含崩溃转储（可能含有进程内存）</translation>
    </message>
    <message>
        <source>Include system and configuration information</source>
        <translation>包含系统和配置信息</translation>
    </message>
    <message>
        <source>Optional: OS build, CPU, graphics adapters and drivers, display sizes and scaling, and current program/game settings and storage paths. No ROMs, saves, card contents or passwords. Captured when this report is created.</source>
        <translation>可选：系统版本、CPU、显卡及驱动、显示器尺寸和缩放，以及当前程序/游戏设置和存储路径。不含 ROM、存档、卡片内容或密码。在创建此报告时采集。</translation>
    </message>
    <message>
        <source>Application information and available application logs will be included.</source>
        <translation>将包含应用信息和可用的应用日志。</translation>
    </message>
    <message>
        <source>Choose the game you want to report.</source>
        <translation>请选择要报告的游戏。</translation>
    </message>
    <message>
        <source>Included: %1 — %2</source>
        <translation>已包含：%1 — %2</translation>
    </message>
    <message>
        <source>No game logs are available. You can still report this game; application information will be included.</source>
        <translation>没有可用的游戏日志。你仍可报告此游戏；将包含应用信息。</translation>
    </message>
    <message>
        <source>Hide run selection</source>
        <translation>隐藏运行记录选择</translation>
    </message>
    <message>
        <source>Choose another run</source>
        <translation>选择其他运行记录</translation>
    </message>
    <message>
        <source>Your screenshots</source>
        <translation>你的截图</translation>
    </message>
    <message>
        <source>%1 of %2 screenshots</source>
        <translation>%1 / %2 张截图</translation>
    </message>
    <message>
        <source>%1 screenshots</source>
        <translation>%1 张截图</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>No matching screenshots</source>
        <translation>没有匹配的截图</translation>
    </message>
    <message>
        <source>No screenshots yet</source>
        <translation>还没有截图</translation>
    </message>
    <message>
        <source>Try another game name or clear the filters.</source>
        <translation>请尝试其他游戏名称或清除筛选条件。</translation>
    </message>
    <message>
        <source>Press F12 during a game to take a screenshot.</source>
        <translation>游戏中按 F12 即可截图。</translation>
    </message>
    <message>
        <source>Clear filters</source>
        <translation>清除筛选</translation>
    </message>
    <message>
        <source>Search by game or filename</source>
        <translation>按游戏或文件名搜索</translation>
    </message>
    <message>
        <source>All cores</source>
        <translation>所有核心</translation>
    </message>
    <message>
        <source>Install package</source>
        <translation>安装包</translation>
    </message>
    <message>
        <source>Choose a folder containing .opkg files</source>
        <translation>选择包含 .opkg 的文件夹</translation>
    </message>
    <message>
        <source>Choose a game package</source>
        <translation>选择游戏包</translation>
    </message>
    <message>
        <source>Choose a core or game package</source>
        <translation>选择核心或游戏安装包</translation>
    </message>
    <message>
        <source>Game packages (*.opkg)</source>
        <translation>游戏包 (*.opkg)</translation>
    </message>
    <message>
        <source>Orvanel packages (*.ocore *.opkg)</source>
        <translation>Orvanel 安装包 (*.ocore *.opkg)</translation>
    </message>
    <message>
        <source>Install a non-official executable addon?</source>
        <translation>安装非官方可执行扩展包？</translation>
    </message>
    <message>
        <source>Install a non-official core?</source>
        <translation>安装非官方核心？</translation>
    </message>
    <message>
        <source>This is a non-official build without an official signature. Installing it runs code on your computer. Install only if you trust its source.</source>
        <translation>此核心未带官方签名，属于非官方构建。安装会在你的电脑上运行其中的程序，请仅在信任来源时继续。</translation>
    </message>
    <message>
        <source>Install anyway</source>
        <translation>仍然安装</translation>
    </message>
    <message>
        <source>Packages in this folder will be checked and installed one at a time. Existing game files may be replaced; saved data is kept.</source>
        <translation>将逐个检查并安装此文件夹中的游戏包。已有游戏文件可能被替换，存档会保留。</translation>
    </message>
    <message>
        <source>Installing %1 of %2</source>
        <translation>正在安装 %1 / %2</translation>
    </message>
    <message>
        <source>%1 installed · %2 failed · %3 remaining</source>
        <translation>已安装 %1 · 失败 %2 · 剩余 %3</translation>
    </message>
    <message>
        <source>Choose a game package (.opkg). Install cores from Systems.</source>
        <translation>请选择游戏包（.opkg），核心请从系统页面安装。</translation>
    </message>
    <message>
        <source>%1 MB installed</source>
        <translation>安装后占用 %1 MB</translation>
    </message>
    <message>
        <source>This installs an older version. Saved data is kept; core, game and data-format compatibility are still checked.</source>
        <translation>将安装较旧版本。保留用户数据，仍会检查核心、游戏和数据格式的兼容性。</translation>
    </message>
    <message>
        <source>Replace the installed game files. Saves and settings are kept.</source>
        <translation>替换已安装的游戏文件，保留存档和设置。</translation>
    </message>
    <message>
        <source>Installed game packages</source>
        <translation>已安装游戏包</translation>
    </message>
    <message>
        <source>Non-official build · No official signature</source>
        <translation>非官方构建 · 无官方签名</translation>
    </message>
    <message>
        <source>Official signature verified</source>
        <translation>官方签名已验证</translation>
    </message>
    <message>
        <source>No release notes provided</source>
        <translation>暂无更新说明</translation>
    </message>
    <message>
        <source>Stop game and continue</source>
        <translation>停止游戏并继续</translation>
    </message>
    <message>
        <source>Install %1 packages</source>
        <translation>安装 %1 个游戏包</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>Waiting for the game to exit</source>
        <translation>正在等待游戏退出</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Downgrade</source>
        <translation>安装旧版本</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>修复</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>This development launch uses external cores. Start the managed portable application to install packages.</source>
        <translation>当前以开发方式运行外部核心。请通过便携版入口安装和管理安装包。</translation>
    </message>
    <message>
        <source>Import is available in the managed portable application</source>
        <translation>仅可在受管理的便携版应用中导入</translation>
    </message>
    <message>
        <source>Wait for the current installation or update</source>
        <translation>请等待当前安装或更新完成</translation>
    </message>
    <message>
        <source>Package installation is unavailable in the UI preview.</source>
        <translation>界面预览模式不支持安装包操作。</translation>
    </message>
    <message>
        <source>Release sources cannot downgrade installed packages. Choose a local package instead.</source>
        <translation>发布目录不允许降级已安装的包，请手动选择本地安装包。</translation>
    </message>
    <message>
        <source>Install the matching core to play this game</source>
        <translation>安装对应核心后才能运行此游戏</translation>
    </message>
    <message>
        <source>Package could not be installed</source>
        <translation>无法安装此游戏包</translation>
    </message>
    <message>
        <source>Catalog authorization is missing</source>
        <translation>缺少在线目录认证信息</translation>
    </message>
    <message>
        <source>Release catalogs only distribute cores</source>
        <translation>发布目录仅分发核心。</translation>
    </message>
    <message>
        <source>Official core downloads require an official package signature</source>
        <translation>官方下载的核心必须带有有效的官方包签名。</translation>
    </message>
    <message>
        <source>Package changed after confirmation; choose it again</source>
        <translation>确认后安装包发生了变化，请重新选择。</translation>
    </message>
    <message>
        <source>No .opkg files found in this folder</source>
        <translation>此文件夹中没有 .opkg 文件</translation>
    </message>
    <message>
        <source>Choose a readable local folder</source>
        <translation>请选择可读取的本地文件夹</translation>
    </message>
    <message>
        <source>Choose a .ocore or .opkg file.</source>
        <translation>选择 .ocore 或 .opkg 文件。</translation>
    </message>
    <message>
        <source>View installation</source>
        <translation>查看安装进度</translation>
    </message>
    <message>
        <source>Online core catalog</source>
        <translation>在线核心目录</translation>
    </message>
    <message>
        <source>Showing the cached catalog. Check for updates when the connection is available.</source>
        <translation>当前显示缓存目录，网络恢复后可重新检查更新。</translation>
    </message>
    <message>
        <source>No online release for this system</source>
        <translation>该系统暂无在线版本</translation>
    </message>
    <message>
        <source>No release for this platform</source>
        <translation>暂无适用于当前平台的版本</translation>
    </message>
    <message>
        <source>Online release withdrawn</source>
        <translation>在线版本已撤下</translation>
    </message>
    <message>
        <source>This core requires a newer Orvanel version</source>
        <translation>此核心需要更新版本的 Orvanel</translation>
    </message>
    <message>
        <source>The catalog is not signed</source>
        <translation>该目录未经过官方签名</translation>
    </message>
    <message>
        <source>Check the selected source before installing</source>
        <translation>请先检查当前更新来源</translation>
    </message>
    <message>
        <source>Installed version is newer than online</source>
        <translation>已安装版本高于在线版本</translation>
    </message>
    <message>
        <source>Latest compatible version installed</source>
        <translation>已安装最新兼容版本</translation>
    </message>
    <message>
        <source>Latest version installed</source>
        <translation>已安装最新版本</translation>
    </message>
    <message>
        <source>Available version: %1</source>
        <translation>可用版本：%1</translation>
    </message>
    <message>
        <source>Version %1 is unavailable: %2</source>
        <translation>版本 %1 暂不可用：%2</translation>
    </message>
    <message>
        <source>Installed %1 · Online %2</source>
        <translation>已安装 %1 · 在线 %2</translation>
    </message>
    <message>
        <source>Hide details</source>
        <translation>收起详情</translation>
    </message>
    <message>
        <source>View release notes</source>
        <translation>查看版本说明</translation>
    </message>
    <message>
        <source>%1 MB download</source>
        <translation>下载 %1 MB</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>管理</translation>
    </message>
    <message>
        <source>Installed packages</source>
        <translation>已安装的包</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>The package record is damaged. Installed files and user data will be kept.</source>
        <translation>安装记录已损坏。已安装文件和用户数据都会保留。</translation>
    </message>
    <message>
        <source>Recover record…</source>
        <translation>恢复记录…</translation>
    </message>
    <message>
        <source>Core</source>
        <translation>核心</translation>
    </message>
    <message>
        <source>Any time</source>
        <translation>任意时间</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>Last 7 days</source>
        <translation>最近 7 天</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>最近 30 天</translation>
    </message>
    <message>
        <source>Capture date</source>
        <translation>截图日期</translation>
    </message>
    <message>
        <source>Newest first</source>
        <translation>最新优先</translation>
    </message>
    <message>
        <source>Oldest first</source>
        <translation>最早优先</translation>
    </message>
    <message>
        <source>Sort screenshots</source>
        <translation>截图排序</translation>
    </message>
    <message>
        <source>Image unavailable</source>
        <translation>图像不可用</translation>
    </message>
    <message>
        <source>Choose color</source>
        <translation>选择颜色</translation>
    </message>
    <message>
        <source>Edit crosshair profile</source>
        <translation>编辑准星方案</translation>
    </message>
    <message>
        <source>Profile name</source>
        <translation>方案名称</translation>
    </message>
    <message>
        <source>Display size (px)</source>
        <translation>显示大小（像素）</translation>
    </message>
    <message>
        <source>Opacity (%)</source>
        <translation>不透明度（%）</translation>
    </message>
    <message>
        <source>Follow player color</source>
        <translation>跟随玩家颜色</translation>
    </message>
    <message>
        <source>PNG coloring</source>
        <translation>PNG 着色</translation>
    </message>
    <message>
        <source>Keep original colors</source>
        <translation>保留原始颜色</translation>
    </message>
    <message>
        <source>Color white areas only</source>
        <translation>仅为白色区域着色</translation>
    </message>
    <message>
        <source>Solid color</source>
        <translation>纯色</translation>
    </message>
    <message>
        <source>White-area coloring preserves dark outlines, colored details and transparency. The original image is kept.</source>
        <translation>白色区域着色会保留深色轮廓、彩色细节和透明度。原始图像保持不变。</translation>
    </message>
    <message>
        <source>Link horizontal and vertical lengths</source>
        <translation>关联水平与垂直长度</translation>
    </message>
    <message>
        <source>Line length</source>
        <translation>线条长度</translation>
    </message>
    <message>
        <source>Horizontal length</source>
        <translation>水平长度</translation>
    </message>
    <message>
        <source>Vertical length</source>
        <translation>垂直长度</translation>
    </message>
    <message>
        <source>Center gap</source>
        <translation>中心间隙</translation>
    </message>
    <message>
        <source>Line thickness</source>
        <translation>线条粗细</translation>
    </message>
    <message>
        <source>Ring diameter</source>
        <translation>圆环直径</translation>
    </message>
    <message>
        <source>Center dot</source>
        <translation>中心点</translation>
    </message>
    <message>
        <source>Dot size</source>
        <translation>圆点大小</translation>
    </message>
    <message>
        <source>Round dot</source>
        <translation>圆形点</translation>
    </message>
    <message>
        <source>Square dot</source>
        <translation>方形点</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>描边</translation>
    </message>
    <message>
        <source>Outline thickness</source>
        <translation>描边粗细</translation>
    </message>
    <message>
        <source>Aim point X (0–1)</source>
        <translation>瞄准点 X（0–1）</translation>
    </message>
    <message>
        <source>Aim point Y (0–1)</source>
        <translation>瞄准点 Y（0–1）</translation>
    </message>
    <message>
        <source>Save as template</source>
        <translation>另存为模板</translation>
    </message>
    <message>
        <source>Copy from another game</source>
        <translation>从其他游戏复制</translation>
    </message>
    <message>
        <source>No saved appearances are available to copy.</source>
        <translation>没有可复制的已保存外观。</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Delete crosshair profile?</source>
        <translation>删除准星方案？</translation>
    </message>
    <message>
        <source>Delete this template? Current edits and saved game appearances will be kept.</source>
        <translation>删除此模板？当前编辑和已保存的游戏外观将会保留。</translation>
    </message>
    <message>
        <source>Start from a template</source>
        <translation>从模板开始</translation>
    </message>
    <message>
        <source>Custom appearance</source>
        <translation>自定义外观</translation>
    </message>
    <message>
        <source>Delete template…</source>
        <translation>删除模板…</translation>
    </message>
    <message>
        <source>Only the additional crosshair is hidden. The game’s own crosshair is unaffected.</source>
        <translation>仅隐藏附加准星，游戏自带的准星不受影响。</translation>
    </message>
    <message>
        <source>Always show</source>
        <translation>始终显示</translation>
    </message>
    <message>
        <source>Hide when inactive</source>
        <translation>无操作时隐藏</translation>
    </message>
    <message>
        <source>Light background</source>
        <translation>浅色背景</translation>
    </message>
    <message>
        <source>Preview zoom</source>
        <translation>预览缩放</translation>
    </message>
    <message>
        <source>Preview all players</source>
        <translation>预览所有玩家</translation>
    </message>
    <message>
        <source>Changes belong to this game and player. Templates and other games are not changed.</source>
        <translation>更改仅属于此游戏和玩家，不会改变模板和其他游戏。</translation>
    </message>
    <message>
        <source>Appearance changes apply at the next game start.</source>
        <translation>外观更改将在下次启动游戏时生效。</translation>
    </message>
    <message>
        <source>Crosshairs</source>
        <translation>准星</translation>
    </message>
    <message>
        <source>Template saved.</source>
        <translation>模板已保存。</translation>
    </message>
    <message>
        <source>Crosshair profile deleted.</source>
        <translation>准星方案已删除。</translation>
    </message>
    <message>
        <source>Device test</source>
        <translation>设备测试</translation>
    </message>
    <message>
        <source>Calibration edges must be finite and at least 0.0625 apart.</source>
        <translation>校准边界必须是有限数值，且相距至少 0.0625。</translation>
    </message>
    <message>
        <source>Absolute axis calibration</source>
        <translation>绝对轴校准</translation>
    </message>
    <message>
        <source>Enter the raw normalized limits of the device coordinate range. Leave 0–1 for an already calibrated device.</source>
        <translation>输入设备坐标范围的原始归一化边界。已校准的设备请保留 0–1。</translation>
    </message>
    <message>
        <source>Raw X: %1 · Y: %2</source>
        <translation>原始 X：%1 · Y：%2</translation>
    </message>
    <message>
        <source>X minimum / X maximum / Y minimum / Y maximum</source>
        <translation>X 最小值 / X 最大值 / Y 最小值 / Y 最大值</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>下</translation>
    </message>
    <message>
        <source>Apply calibration</source>
        <translation>应用校准</translation>
    </message>
    <message>
        <source>Reset calibration</source>
        <translation>重置校准</translation>
    </message>
    <message>
        <source>The displays could not be identified.</source>
        <translation>无法识别显示器。</translation>
    </message>
    <message>
        <source>Mouse sensitivity X / Y (%)</source>
        <translation>鼠标灵敏度 X / Y（%）</translation>
    </message>
    <message>
        <source>Movement speed X / Y (%)</source>
        <translation>移动速度 X / Y（%）</translation>
    </message>
    <message>
        <source>Deadzone (%)</source>
        <translation>死区（%）</translation>
    </message>
    <message>
        <source>Response curve (%)</source>
        <translation>响应曲线（%）</translation>
    </message>
    <message>
        <source>Invert X</source>
        <translation>反转 X</translation>
    </message>
    <message>
        <source>Invert Y</source>
        <translation>反转 Y</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Remove default mouse buttons</source>
        <translation>移除默认鼠标按键</translation>
    </message>
    <message>
        <source>Overall size: %1 px</source>
        <translation>整体大小：%1 像素</translation>
    </message>
    <message>
        <source>Sensitivity X / Y: %1% / %2%</source>
        <translation>灵敏度 X / Y：%1% / %2%</translation>
    </message>
    <message>
        <source>Speed X / Y: %1% / %2%</source>
        <translation>速度 X / Y：%1% / %2%</translation>
    </message>
    <message>
        <source>Step:</source>
        <translation>步长：</translation>
    </message>
    <message>
        <source>Ctrl + W / S: enlarge / shrink · Ctrl + ↑ / ↓: sensitivity or speed</source>
        <translation>Ctrl + W / S：放大 / 缩小 · Ctrl + ↑ / ↓：灵敏度或速度</translation>
    </message>
    <message>
        <source>Ctrl + W / S: enlarge / shrink</source>
        <translation>Ctrl + W / S：放大 / 缩小</translation>
    </message>
    <message>
        <source>Player %1 aiming</source>
        <translation>玩家 %1 瞄准</translation>
    </message>
    <message>
        <source>Current game window</source>
        <translation>当前游戏窗口</translation>
    </message>
    <message>
        <source>Player %1 · %2</source>
        <translation>玩家 %1 · %2</translation>
    </message>
    <message>
        <source>Hold Ctrl to adjust. Release to test. Esc to return.</source>
        <translation>按住 Ctrl 进行调整，松开后测试，按 Esc 返回。</translation>
    </message>
    <message>
        <source>This test covers the whole display. Games use their actual image area.</source>
        <translation>此测试覆盖整个显示器，游戏使用其实际画面区域。</translation>
    </message>
    <message>
        <source>Adjusting — shots paused</source>
        <translation>调整中 — 暂停射击</translation>
    </message>
    <message>
        <source>Test paused</source>
        <translation>测试已暂停</translation>
    </message>
    <message>
        <source>Off-screen</source>
        <translation>屏幕外</translation>
    </message>
    <message>
        <source>Waiting for the selected device…</source>
        <translation>正在等待所选设备…</translation>
    </message>
    <message>
        <source>Trigger · Pressed</source>
        <translation>扳机 · 已按下</translation>
    </message>
    <message>
        <source>Trigger · Released</source>
        <translation>扳机 · 已松开</translation>
    </message>
    <message>
        <source>Before testing your aim</source>
        <translation>测试瞄准之前</translation>
    </message>
    <message>
        <source>You can configure the crosshair's style, color and size before testing. During the test, hold Ctrl to adjust and release it to try your changes.</source>
        <translation>测试前可以设置准星的样式、颜色和大小。测试期间按住 Ctrl 进行调整，松开即可试用更改。</translation>
    </message>
    <message>
        <source>Configure crosshair…</source>
        <translation>设置准星…</translation>
    </message>
    <message>
        <source>Start test</source>
        <translation>开始测试</translation>
    </message>
    <message>
        <source>Keep test adjustments?</source>
        <translation>保留测试中的调整？</translation>
    </message>
    <message>
        <source>Keep these changes for this game and player? They remain a draft until you save the bindings page.</source>
        <translation>为此游戏和玩家保留这些更改？在保存绑定页面之前，它们仍为草稿。</translation>
    </message>
    <message>
        <source>Keep changes</source>
        <translation>保留更改</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Keep testing</source>
        <translation>继续测试</translation>
    </message>
    <message>
        <source>Aiming device</source>
        <translation>瞄准设备</translation>
    </message>
    <message>
        <source>Assigned device disconnected</source>
        <translation>已分配的设备已断开</translation>
    </message>
    <message>
        <source>Select an aiming device</source>
        <translation>选择瞄准设备</translation>
    </message>
    <message>
        <source>Aiming behavior</source>
        <translation>瞄准方式</translation>
    </message>
    <message>
        <source>Horizontal: %1 · Vertical: %2</source>
        <translation>水平：%1 · 垂直：%2</translation>
    </message>
    <message>
        <source>Unbound</source>
        <translation>未绑定</translation>
    </message>
    <message>
        <source>Detect horizontal axis</source>
        <translation>检测水平轴</translation>
    </message>
    <message>
        <source>Detect vertical axis</source>
        <translation>检测垂直轴</translation>
    </message>
    <message>
        <source>Cancel capture</source>
        <translation>取消捕获</translation>
    </message>
    <message>
        <source>Move the source horizontally.</source>
        <translation>请水平移动设备。</translation>
    </message>
    <message>
        <source>Move the source vertically.</source>
        <translation>请垂直移动设备。</translation>
    </message>
    <message>
        <source>Aim at game screen</source>
        <translation>瞄准的游戏画面</translation>
    </message>
    <message>
        <source>Identify displays</source>
        <translation>识别显示器</translation>
    </message>
    <message>
        <source>Saved display unavailable</source>
        <translation>已保存的显示器不可用</translation>
    </message>
    <message>
        <source>Select a display</source>
        <translation>选择显示器</translation>
    </message>
    <message>
        <source>Players assigned to this game screen share its display.</source>
        <translation>分配到此游戏画面的玩家共用其显示器。</translation>
    </message>
    <message>
        <source>Test aiming…</source>
        <translation>测试瞄准…</translation>
    </message>
    <message>
        <source>Crosshairs…</source>
        <translation>准星…</translation>
    </message>
    <message>
        <source>Replaces aiming and default system-cursor buttons. Keyboard and custom bindings are kept. Relative mice use the left button to shoot unless a custom trigger is assigned.</source>
        <translation>将替换瞄准和默认系统光标按键，键盘和自定义绑定会保留。相对移动的鼠标使用左键射击，除非已分配自定义扳机。</translation>
    </message>
    <message>
        <source>Trigger and off-screen buttons are assigned in the player's operation bindings.</source>
        <translation>扳机和屏幕外按键在玩家的操作绑定中分配。</translation>
    </message>
    <message>
        <source>Apply keeps these changes in the bindings page. Save that page to keep them.</source>
        <translation>“应用”会将这些更改保留在绑定页面中。保存该页面后才会永久保存。</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>The stick's position controls leaning and crouching. Returning the stick to center restores the standing position.</source>
        <translation>摇杆位置控制侧身和下蹲。摇杆回中即恢复站立姿势。</translation>
    </message>
    <message>
        <source>Movement accumulates and stays in place. Bind Recenter head position to return to a standing, centered pose.</source>
        <translation>移动会累积并保持在原位。请绑定“头部位置回中”以恢复居中站立姿势。</translation>
    </message>
    <message>
        <source>Input device</source>
        <translation>输入设备</translation>
    </message>
    <message>
        <source>Movement mode</source>
        <translation>移动模式</translation>
    </message>
    <message>
        <source>Absolute (return to center)</source>
        <translation>绝对（自动回中）</translation>
    </message>
    <message>
        <source>Incremental (hold position)</source>
        <translation>增量（保持位置）</translation>
    </message>
    <message>
        <source>Left / right axis</source>
        <translation>左 / 右轴</translation>
    </message>
    <message>
        <source>Crouch axis</source>
        <translation>下蹲轴</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>灵敏度</translation>
    </message>
    <message>
        <source>Movement speed</source>
        <translation>移动速度</translation>
    </message>
    <message>
        <source>Deadzone</source>
        <translation>死区</translation>
    </message>
    <message>
        <source>Reverse horizontal</source>
        <translation>反转水平</translation>
    </message>
    <message>
        <source>Reverse crouch</source>
        <translation>反转下蹲</translation>
    </message>
    <message>
        <source>This cabinet uses discrete stance zones.</source>
        <translation>此机台使用分段的姿势区域。</translation>
    </message>
    <message>
        <source>This device does not provide two suitable motion axes.</source>
        <translation>此设备没有两个合适的运动轴。</translation>
    </message>
    <message>
        <source>Game packages</source>
        <translation>游戏包</translation>
    </message>
    <message>
        <source>Search packages</source>
        <translation>搜索安装包</translation>
    </message>
    <message>
        <source>No game packages installed.</source>
        <translation>尚未安装游戏包。</translation>
    </message>
    <message>
        <source>No matching packages.</source>
        <translation>没有匹配的安装包。</translation>
    </message>
    <message>
        <source>Addon packages</source>
        <translation>扩展包</translation>
    </message>
    <message>
        <source>Recover damaged library record?</source>
        <translation>恢复损坏的安装记录？</translation>
    </message>
    <message>
        <source>The damaged record is backed up. Installed files and saves stay on disk; packages must be registered again from their original archives.</source>
        <translation>损坏记录会先备份。安装文件和存档保留在磁盘上；需要使用原安装包重新登记。</translation>
    </message>
    <message>
        <source>Preserve and reset record</source>
        <translation>保留文件并重建记录</translation>
    </message>
    <message>
        <source>Remove %1?</source>
        <translation>移除 %1？</translation>
    </message>
    <message>
        <source>Only the library reference is removed. Your original files and saved data remain.</source>
        <translation>只移除游戏库中的引用。原文件和存档都会保留。</translation>
    </message>
    <message>
        <source>Games stay installed. Reinstall a compatible core to play them again.</source>
        <translation>游戏会继续保留，重新安装兼容核心后即可游玩。</translation>
    </message>
    <message>
        <source>Game content will be removed. Your saved data will be kept.</source>
        <translation>将移除游戏内容，保留已保存的数据。</translation>
    </message>
    <message>
        <source>Saves, cards, input settings and screenshots are kept when a package is removed.</source>
        <translation>移除安装包会保留存档、卡片、按键设置和截图。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Choose a mouse or controller</source>
        <translation>选择鼠标或控制器</translation>
    </message>
    <message>
        <source>Head position</source>
        <translation>头部位置</translation>
    </message>
    <message>
        <source>Bind recenter…</source>
        <translation>绑定回中…</translation>
    </message>
    <message>
        <source>Crosshair profiles</source>
        <translation>准星方案</translation>
    </message>
    <message>
        <source>Crosshair</source>
        <translation>准星</translation>
    </message>
    <message>
        <source>Crosshair imported. The image is saved in application data.</source>
        <translation>准星已导入，图像保存在应用数据中。</translation>
    </message>
    <message>
        <source>Crosshair image replaced.</source>
        <translation>准星图像已替换。</translation>
    </message>
    <message>
        <source>Import crosshair PNG</source>
        <translation>导入准星 PNG</translation>
    </message>
    <message>
        <source>Reuse appearances across games and players. Square PNG, 16–512 pixels, up to 2 MiB.</source>
        <translation>在多个游戏和玩家之间复用外观。正方形 PNG，16–512 像素，最大 2 MiB。</translation>
    </message>
    <message>
        <source>Import PNG…</source>
        <translation>导入 PNG…</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>复制方案</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Replace PNG…</source>
        <translation>替换 PNG…</translation>
    </message>
    <message>
        <source>Crosshair profile saved.</source>
        <translation>准星方案已保存。</translation>
    </message>
    <message>
        <source>Used as a starting point by %1 game/player configurations. Their saved appearances will be kept.</source>
        <translation>有 %1 个游戏/玩家配置以此为起点，它们已保存的外观将会保留。</translation>
    </message>
    <message>
        <source>Select an aiming device.</source>
        <translation>请选择瞄准设备。</translation>
    </message>
    <message>
        <source>The selected aiming device is disconnected.</source>
        <translation>所选瞄准设备已断开。</translation>
    </message>
    <message>
        <source>Waiting for the selected device to become ready.</source>
        <translation>正在等待所选设备就绪。</translation>
    </message>
    <message>
        <source>Move this device to identify its aiming mode.</source>
        <translation>请移动此设备以识别其瞄准方式。</translation>
    </message>
    <message>
        <source>Reading the selected device's aiming controls…</source>
        <translation>正在读取所选设备的瞄准控件…</translation>
    </message>
    <message>
        <source>This source does not expose a usable pair of aiming axes.</source>
        <translation>此设备没有可用的一对瞄准轴。</translation>
    </message>
    <message>
        <source>Select two different aiming axes under Advanced.</source>
        <translation>请在“高级”中选择两个不同的瞄准轴。</translation>
    </message>
    <message>
        <source>Select a game screen.</source>
        <translation>请选择游戏画面。</translation>
    </message>
    <message>
        <source>Select a display for the absolute device</source>
        <translation>请为绝对定位设备选择显示器</translation>
    </message>
    <message>
        <source>Follow system cursor</source>
        <translation>跟随系统光标</translation>
    </message>
    <message>
        <source>Aim with absolute position</source>
        <translation>使用绝对位置瞄准</translation>
    </message>
    <message>
        <source>Move aim with mouse</source>
        <translation>用鼠标移动准星</translation>
    </message>
    <message>
        <source>Move aim with stick</source>
        <translation>用摇杆移动准星</translation>
    </message>
    <message>
        <source>Match stick position</source>
        <translation>跟随摇杆位置</translation>
    </message>
    <message>
        <source>This version was withdrawn from online installation. Your installed core remains available.</source>
        <translation>该版本已从在线目录撤下，已安装的核心仍可使用。</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>校验</translation>
    </message>
    <message>
        <source>Locate game media</source>
        <translation>重新定位游戏媒体</translation>
    </message>
    <message>
        <source>Locate game directory</source>
        <translation>重新定位游戏目录</translation>
    </message>
    <message>
        <source>External game media</source>
        <translation>外部游戏媒体</translation>
    </message>
    <message>
        <source>Package is the active source</source>
        <translation>当前使用安装包内容</translation>
    </message>
    <message>
        <source>External source</source>
        <translation>外部来源</translation>
    </message>
    <message>
        <source>Source unavailable</source>
        <translation>来源不可用</translation>
    </message>
    <message>
        <source>Locate…</source>
        <translation>重新定位…</translation>
    </message>
    <message>
        <source>Available cores</source>
        <translation>可用核心</translation>
    </message>
    <message>
        <source>Files needing review</source>
        <translation>需要核对的文件</translation>
    </message>
    <message>
        <source>Use backup source</source>
        <translation>使用备用源</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>版本 %1</translation>
    </message>
    <message>
        <source>Release notes</source>
        <translation>版本说明</translation>
    </message>
    <message>
        <source>Download update</source>
        <translation>下载更新</translation>
    </message>
    <message>
        <source>Restart and update</source>
        <translation>重启并更新</translation>
    </message>
    <message>
        <source>This updates Orvanel. Manage cores and game packages in Systems.</source>
        <translation>此处更新 Orvanel，核心和游戏包请在系统页面管理。</translation>
    </message>
    <message>
        <source>Pinned</source>
        <translation>置顶</translation>
    </message>
    <message>
        <source>Read more</source>
        <translation>阅读全文</translation>
    </message>
    <message>
        <source>Announcements</source>
        <translation>公告</translation>
    </message>
    <message>
        <source>Known issues</source>
        <translation>已知问题</translation>
    </message>
    <message>
        <source>Coming next</source>
        <translation>更新预告</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Versions</source>
        <translation>当前版本</translation>
    </message>
    <message>
        <source>Nothing published in this category yet.</source>
        <translation>这个分类暂时没有发布内容。</translation>
    </message>
    <message>
        <source>Local core</source>
        <translation>本地核心</translation>
    </message>
    <message>
        <source>Unknown version</source>
        <translation>版本未知</translation>
    </message>
    <message>
        <source>Unknown update preference</source>
        <translation>未知的更新来源</translation>
    </message>
    <message>
        <source>Self-update is available in packaged releases</source>
        <translation>仅正式发布的安装包支持自动更新</translation>
    </message>
    <message>
        <source>Wait for the report operation to finish</source>
        <translation>请等待报告操作完成</translation>
    </message>
    <message>
        <source>Preserving damaged library record</source>
        <translation>正在保留损坏的库记录</translation>
    </message>
    <message>
        <source>Wait for download cache cleanup to finish</source>
        <translation>请等待下载缓存清理完成</translation>
    </message>
    <message>
        <source>Wait for the current operation before clearing downloads</source>
        <translation>请等待当前操作完成后再清除下载内容</translation>
    </message>
    <message>
        <source>Wait for the package operation to finish before clearing downloads</source>
        <translation>请等待安装包操作完成后再清除下载内容</translation>
    </message>
    <message>
        <source>Cache cleanup cancelled</source>
        <translation>缓存清理已取消</translation>
    </message>
    <message>
        <source>Download cache is not an ordinary directory</source>
        <translation>下载缓存不是普通目录</translation>
    </message>
    <message>
        <source>Download cache contains a redirected path</source>
        <translation>下载缓存包含被重定向的路径</translation>
    </message>
    <message>
        <source>Could not clear the download cache</source>
        <translation>无法清除下载缓存</translation>
    </message>
    <message>
        <source>Storage scan cancelled</source>
        <translation>存储扫描已取消</translation>
    </message>
    <message>
        <source>Storage entry limit reached</source>
        <translation>已达到存储条目上限</translation>
    </message>
    <message>
        <source>Cannot read allocated file size</source>
        <translation>无法读取文件占用的磁盘空间</translation>
    </message>
    <message>
        <source>NEXT LAUNCH</source>
        <translation>下次启动生效</translation>
    </message>
    <message>
        <source>Source: %1</source>
        <translation>来源：%1</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Global</source>
        <translation>全局</translation>
    </message>
    <message>
        <source>Game override</source>
        <translation>游戏覆盖</translation>
    </message>
    <message>
        <source>Inherited: %1</source>
        <translation>继承值：%1</translation>
    </message>
    <message>
        <source>Use inherited</source>
        <translation>使用继承值</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Choose screenshot directory</source>
        <translation>选择截图目录</translation>
    </message>
    <message>
        <source>Inherit default</source>
        <translation>继承默认设置</translation>
    </message>
    <message>
        <source>Follow the main window</source>
        <translation>跟随主窗口</translation>
    </message>
    <message>
        <source>Game startup display</source>
        <translation>游戏启动显示器</translation>
    </message>
    <message>
        <source>Window %1</source>
        <translation>窗口 %1</translation>
    </message>
    <message>
        <source>Overrides the default for this game. Applies at the next start.</source>
        <translation>为此游戏覆盖默认设置。下次启动时生效。</translation>
    </message>
    <message>
        <source>Used by games without a display override.</source>
        <translation>用于未单独指定显示器的游戏。</translation>
    </message>
    <message>
        <source>On Wayland, the desktop decides where ordinary windows appear. Fullscreen uses the selected display.</source>
        <translation>在 Wayland 下，普通窗口的位置由桌面决定。全屏时使用所选显示器。</translation>
    </message>
    <message>
        <source>IGS PC</source>
        <translation>IGS PC</translation>
    </message>
    <message>
        <source>Shared by games using this core. Changes are saved now and used at the next game start.</source>
        <translation>由使用此核心的所有游戏共享。更改会立即保存，并在下次启动游戏时使用。</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详细信息</translation>
    </message>
    <message>
        <source>Interface and interaction</source>
        <translation>界面与交互</translation>
    </message>
    <message>
        <source>Theme, language and main-window behavior</source>
        <translation>主题、语言和主窗口行为</translation>
    </message>
    <message>
        <source>Reusable crosshair styles and custom images</source>
        <translation>可复用的准星样式和自定义图片</translation>
    </message>
    <message>
        <source>Library, saves and cache locations</source>
        <translation>游戏库、存档和缓存位置</translation>
    </message>
    <message>
        <source>Orvanel interface</source>
        <translation>Orvanel 界面</translation>
    </message>
    <message>
        <source>Global settings</source>
        <translation>全局设置</translation>
    </message>
    <message>
        <source>%1 configuration</source>
        <translation>%1 配置</translation>
    </message>
    <message>
        <source>%1 overrides</source>
        <translation>%1 覆盖设置</translation>
    </message>
    <message>
        <source>Orvanel interface only. Changes apply immediately.</source>
        <translation>仅限 Orvanel 界面。更改立即生效。</translation>
    </message>
    <message>
        <source>Preferences are saved immediately. Game options apply on the next launch.</source>
        <translation>偏好设置会立即保存。游戏选项在下次启动时生效。</translation>
    </message>
    <message>
        <source>Overrides are saved immediately and apply on the next launch.</source>
        <translation>覆盖设置会立即保存，并在下次启动时生效。</translation>
    </message>
    <message>
        <source>Clear downloads…</source>
        <translation>清除下载内容…</translation>
    </message>
    <message>
        <source>Calculating space…</source>
        <translation>正在计算空间…</translation>
    </message>
    <message>
        <source>Native uses built-in AOT or a compatible override with a fixed configuration. Emulated keeps the selected emulation mode.</source>
        <translation>原生模式使用内置 AOT 或兼容的替代版本，配置固定。模拟模式保留所选的模拟方式。</translation>
    </message>
    <message>
        <source>Emulation mode</source>
        <translation>模拟方式</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>快速</translation>
    </message>
    <message>
        <source>Accurate</source>
        <translation>精确</translation>
    </message>
    <message>
        <source>Graphics device</source>
        <translation>图形设备</translation>
    </message>
    <message>
        <source>Discrete GPU</source>
        <translation>独立显卡</translation>
    </message>
    <message>
        <source>Integrated GPU</source>
        <translation>集成显卡</translation>
    </message>
    <message>
        <source>Startup window</source>
        <translation>启动窗口</translation>
    </message>
    <message>
        <source>Initial window scale</source>
        <translation>初始窗口缩放</translation>
    </message>
    <message>
        <source>Audio output</source>
        <translation>音频输出</translation>
    </message>
    <message>
        <source>Game volume and mute remain in each game&apos;s settings.</source>
        <translation>游戏音量和静音仍在各游戏的设置中调整。</translation>
    </message>
    <message>
        <source>Saved output is unavailable</source>
        <translation>已保存的输出设备不可用</translation>
    </message>
    <message>
        <source>Clear downloaded packages?</source>
        <translation>清除已下载的软件包？</translation>
    </message>
    <message>
        <source>Only the download cache will be removed. Installed packages, original media, screenshots, cards and saves remain.</source>
        <translation>只会删除下载缓存。已安装的软件包、原始介质、截图、卡片和存档都会保留。</translation>
    </message>
    <message>
        <source>Clear downloads</source>
        <translation>清除下载内容</translation>
    </message>
    <message>
        <source>%1 MiB of downloaded packages</source>
        <translation>已下载软件包 %1 MiB</translation>
    </message>
    <message>
        <source>Space used on disk</source>
        <translation>占用的磁盘空间</translation>
    </message>
    <message>
        <source>Screenshot directory</source>
        <translation>截图目录</translation>
    </message>
    <message>
        <source>No settings in this category</source>
        <translation>此类别中没有设置</translation>
    </message>
    <message>
        <source>No basic settings here. Enable Advanced to inspect more.</source>
        <translation>此处没有基本设置。启用“高级”可查看更多。</translation>
    </message>
    <message>
        <source>Appearance and language</source>
        <translation>外观与语言</translation>
    </message>
    <message>
        <source>Window behavior</source>
        <translation>窗口行为</translation>
    </message>
    <message>
        <source>Game directories</source>
        <translation>游戏目录</translation>
    </message>
    <message>
        <source>Directories for future game discovery.</source>
        <translation>用于将来发现游戏的目录。</translation>
    </message>
    <message>
        <source>Check paths</source>
        <translation>检查路径</translation>
    </message>
    <message>
        <source>Add directory</source>
        <translation>添加目录</translation>
    </message>
    <message>
        <source>No game directories configured</source>
        <translation>尚未配置游戏目录</translation>
    </message>
    <message>
        <source>Add game directory</source>
        <translation>添加游戏目录</translation>
    </message>
    <message>
        <source>Edit the game&apos;s complete input profile through the core service.</source>
        <translation>通过核心服务编辑游戏的完整输入配置。</translation>
    </message>
    <message>
        <source>Try the PM2008 binding preview. No changes are sent to a core.</source>
        <translation>试用 PM2008 按键绑定预览。不会向核心发送任何更改。</translation>
    </message>
    <message>
        <source>The binding preview is currently available for PM2008 only.</source>
        <translation>按键绑定预览目前仅适用于 PM2008。</translation>
    </message>
    <message>
        <source>Storage unavailable</source>
        <translation>存储不可用</translation>
    </message>
    <message>
        <source>Read only</source>
        <translation>只读</translation>
    </message>
    <message>
        <source>Stricter CPU, memory and device timing behavior. May run more slowly.</source>
        <translation>更严格的 CPU、内存和设备时序行为。可能运行得更慢。</translation>
    </message>
    <message>
        <source>Uses the tested speed-oriented emulation paths. Some behavior may differ.</source>
        <translation>使用经过测试、注重速度的模拟路径。部分行为可能有所不同。</translation>
    </message>
    <message>
        <source>Integrated graphics may have compatibility issues.</source>
        <translation>集成显卡可能存在兼容性问题。</translation>
    </message>
    <message>
        <source>Automatic prefers a compatible discrete GPU, then integrated graphics.</source>
        <translation>自动模式优先使用兼容的独立显卡，其次是集成显卡。</translation>
    </message>
    <message>
        <source>Only ALSA audio outputs are available in this build.</source>
        <translation>此版本仅提供 ALSA 音频输出。</translation>
    </message>
    <message>
        <source>Some audio outputs are unavailable.</source>
        <translation>部分音频输出不可用。</translation>
    </message>
    <message>
        <source>Value is outside the allowed range.</source>
        <translation>数值超出允许范围。</translation>
    </message>
    <message>
        <source>Choose one of the available values.</source>
        <translation>请选择一个可用的值。</translation>
    </message>
    <message>
        <source>Unknown settings scope: %1</source>
        <translation>未知的设置范围：%1</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>界面</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Emulation</source>
        <translation>模拟</translation>
    </message>
    <message>
        <source>Minimize after entering a game</source>
        <translation>进入游戏后最小化</translation>
    </message>
    <message>
        <source>Minimize the main window after opening or returning to a game. Use the tray when available, otherwise the taskbar.</source>
        <translation>打开或返回游戏后最小化主窗口。有系统托盘时最小化到托盘，否则最小化到任务栏。</translation>
    </message>
    <message>
        <source>When closing the main window</source>
        <translation>关闭主窗口时</translation>
    </message>
    <message>
        <source>Choose whether to ask, keep games running in the tray, or quit and stop all games.</source>
        <translation>选择每次询问、在托盘中保持游戏运行，还是退出并停止所有游戏。</translation>
    </message>
    <message>
        <source>Current path used for F12 screenshots.</source>
        <translation>F12 截图当前使用的路径。</translation>
    </message>
    <message>
        <source>Color theme</source>
        <translation>颜色主题</translation>
    </message>
    <message>
        <source>Choose a light or dark color theme.</source>
        <translation>选择浅色或深色主题。</translation>
    </message>
    <message>
        <source>Pause when unfocused</source>
        <translation>失去焦点时暂停</translation>
    </message>
    <message>
        <source>Request pause when the active core supports it.</source>
        <translation>在当前核心支持时请求暂停。</translation>
    </message>
    <message>
        <source>Confirm before stop</source>
        <translation>停止前确认</translation>
    </message>
    <message>
        <source>Ask before requesting a running core to stop.</source>
        <translation>在请求停止运行中的核心前先询问。</translation>
    </message>
    <message>
        <source>Restore window state</source>
        <translation>恢复窗口状态</translation>
    </message>
    <message>
        <source>Restore the previous Orvanel window size and position.</source>
        <translation>恢复 Orvanel 窗口上次的大小和位置。</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Language used by the frontend.</source>
        <translation>前端使用的语言。</translation>
    </message>
    <message>
        <source>Preferred renderer</source>
        <translation>首选渲染器</translation>
    </message>
    <message>
        <source>Preferred presentation backend when supported by the core.</source>
        <translation>核心支持时首选的呈现后端。</translation>
    </message>
    <message>
        <source>Vertical synchronization</source>
        <translation>垂直同步</translation>
    </message>
    <message>
        <source>Prefer synchronized presentation.</source>
        <translation>优先使用同步呈现。</translation>
    </message>
    <message>
        <source>Start in fullscreen</source>
        <translation>以全屏启动</translation>
    </message>
    <message>
        <source>Request fullscreen presentation when a game starts.</source>
        <translation>游戏启动时请求全屏显示。</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Image scaling policy requested from the core.</source>
        <translation>向核心请求的画面缩放策略。</translation>
    </message>
    <message>
        <source>Aspect ratio</source>
        <translation>宽高比</translation>
    </message>
    <message>
        <source>How the original display aspect ratio is handled.</source>
        <translation>原始显示宽高比的处理方式。</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>Frontend volume multiplier.</source>
        <translation>前端音量倍数。</translation>
    </message>
    <message>
        <source>Latency policy</source>
        <translation>延迟策略</translation>
    </message>
    <message>
        <source>Balance responsiveness and underrun resistance.</source>
        <translation>在响应速度与抗欠载之间取得平衡。</translation>
    </message>
    <message>
        <source>Mute when unfocused</source>
        <translation>失去焦点时静音</translation>
    </message>
    <message>
        <source>Mute the active core when focus moves away.</source>
        <translation>焦点移开时将当前核心静音。</translation>
    </message>
    <message>
        <source>Input profile</source>
        <translation>输入配置</translation>
    </message>
    <message>
        <source>Default topology-aware input profile.</source>
        <translation>默认的拓扑感知输入配置。</translation>
    </message>
    <message>
        <source>Scan automatically</source>
        <translation>自动扫描</translation>
    </message>
    <message>
        <source>Refresh configured library roots when Orvanel starts.</source>
        <translation>Orvanel 启动时刷新已配置的游戏库目录。</translation>
    </message>
    <message>
        <source>Speed limit</source>
        <translation>速度限制</translation>
    </message>
    <message>
        <source>Nominal emulation speed as a percentage.</source>
        <translation>以百分比表示的额定模拟速度。</translation>
    </message>
    <message>
        <source>Compact library rows</source>
        <translation>紧凑的游戏库行</translation>
    </message>
    <message>
        <source>Use information-dense rows in the game library.</source>
        <translation>在游戏库中使用信息密集的行。</translation>
    </message>
    <message>
        <source>Choose where performance statistics appear. Title-bar mode uses an in-game display in fullscreen.</source>
        <translation>选择性能统计的显示位置。标题栏模式在全屏时改用游戏内显示。</translation>
    </message>
    <message>
        <source>Position inside the game window.</source>
        <translation>在游戏窗口中的位置。</translation>
    </message>
    <message>
        <source>Compact text or a panel with a background.</source>
        <translation>紧凑文字或带背景的面板。</translation>
    </message>
    <message>
        <source>Size follows the game window DPI.</source>
        <translation>大小随游戏窗口的 DPI 变化。</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Action preview: keyboard and selected device; no input is sent to the game.</source>
        <translation>操作预览：键盘和所选设备；不会向游戏发送任何输入。</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Add input</source>
        <translation>添加输入</translation>
    </message>
    <message>
        <source>Add key binding</source>
        <translation>添加按键绑定</translation>
    </message>
    <message>
        <source>Additional buttons</source>
        <translation>附加按钮</translation>
    </message>
    <message>
        <source>Aiming</source>
        <translation>瞄准</translation>
    </message>
    <message>
        <source>Allow access…</source>
        <translation>允许访问…</translation>
    </message>
    <message>
        <source>Available in game</source>
        <translation>游戏中可用</translation>
    </message>
    <message>
        <source>Bind from</source>
        <translation>绑定来源</translation>
    </message>
    <message>
        <source>Binding captured. Save to keep this change.</source>
        <translation>已捕获绑定。保存以保留此更改。</translation>
    </message>
    <message>
        <source>Binding settings</source>
        <translation>绑定设置</translation>
    </message>
    <message>
        <source>Bindings</source>
        <translation>绑定</translation>
    </message>
    <message>
        <source>Button direction</source>
        <translation>按钮方向</translation>
    </message>
    <message>
        <source>Cabinet layout</source>
        <translation>机台布局</translation>
    </message>
    <message>
        <source>Capture key</source>
        <translation>捕获按键</translation>
    </message>
    <message>
        <source>Choose a button to add. Esc cancels.</source>
        <translation>选择要添加的按钮。按 Esc 取消。</translation>
    </message>
    <message>
        <source>Choose a control below to bind it.</source>
        <translation>在下方选择一个控件进行绑定。</translation>
    </message>
    <message>
        <source>Choose a replacement button. Esc cancels.</source>
        <translation>选择替换的按钮。按 Esc 取消。</translation>
    </message>
    <message>
        <source>Choose an input to bind.</source>
        <translation>选择要绑定的输入。</translation>
    </message>
    <message>
        <source>Choosing a source does not change existing bindings.</source>
        <translation>选择来源不会更改现有绑定。</translation>
    </message>
    <message>
        <source>Clear key</source>
        <translation>清除按键</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>控制器</translation>
    </message>
    <message>
        <source>Device access</source>
        <translation>设备访问</translation>
    </message>
    <message>
        <source>Device access…</source>
        <translation>设备访问…</translation>
    </message>
    <message>
        <source>Device diagnostics</source>
        <translation>设备诊断</translation>
    </message>
    <message>
        <source>Game actions</source>
        <translation>游戏操作</translation>
    </message>
    <message>
        <source>Gamepad</source>
        <translation>手柄</translation>
    </message>
    <message>
        <source>Hide diagram</source>
        <translation>隐藏示意图</translation>
    </message>
    <message>
        <source>Joystick</source>
        <translation>摇杆</translation>
    </message>
    <message>
        <source>MIDI</source>
        <translation>MIDI</translation>
    </message>
    <message>
        <source>No device data available</source>
        <translation>没有可用的设备数据</translation>
    </message>
    <message>
        <source>Numeric keypad</source>
        <translation>数字键盘</translation>
    </message>
    <message>
        <source>Open MIDI input</source>
        <translation>打开 MIDI 输入</translation>
    </message>
    <message>
        <source>Operate the device to preview. Click a binding on the left to edit.</source>
        <translation>操作设备即可预览。点击左侧的绑定进行编辑。</translation>
    </message>
    <message>
        <source>Operate the selected device to see its inputs here.</source>
        <translation>操作所选设备，即可在此查看其输入。</translation>
    </message>
    <message>
        <source>Pedal or trigger</source>
        <translation>踏板或扳机</translation>
    </message>
    <message>
        <source>Press a key. Esc cancels.</source>
        <translation>请按一个键。按 Esc 取消。</translation>
    </message>
    <message>
        <source>Press threshold</source>
        <translation>按下阈值</translation>
    </message>
    <message>
        <source>Preview device data · not hardware detection</source>
        <translation>预览设备数据 · 非硬件检测</translation>
    </message>
    <message>
        <source>Preview follows this action's bindings. Inspect raw values to calibrate unknown axes.</source>
        <translation>预览跟随此操作的绑定。查看原始值以校准未知的轴。</translation>
    </message>
    <message>
        <source>Record center</source>
        <translation>记录中心</translation>
    </message>
    <message>
        <source>Record maximum</source>
        <translation>记录最大值</translation>
    </message>
    <message>
        <source>Record minimum</source>
        <translation>记录最小值</translation>
    </message>
    <message>
        <source>Remove input</source>
        <translation>移除输入</translation>
    </message>
    <message>
        <source>Reverse direction</source>
        <translation>反转方向</translation>
    </message>
    <message>
        <source>Select an action, then click a binding to replace its key. Choose another device above to bind a controller or mouse.</source>
        <translation>选择一个操作，然后点击一个绑定以替换其按键。在上方选择其他设备以绑定控制器或鼠标。</translation>
    </message>
    <message>
        <source>Select the binding's device, then record its released, center and full positions.</source>
        <translation>选择该绑定的设备，然后记录其松开、中心和完全按下的位置。</translation>
    </message>
    <message>
        <source>Show all %1 controls</source>
        <translation>显示全部 %1 个控件</translation>
    </message>
    <message>
        <source>Show diagram</source>
        <translation>显示示意图</translation>
    </message>
    <message>
        <source>Show fewer controls</source>
        <translation>显示较少控件</translation>
    </message>
    <message>
        <source>Show raw input values</source>
        <translation>显示原始输入值</translation>
    </message>
    <message>
        <source>Show virtual devices</source>
        <translation>显示虚拟设备</translation>
    </message>
    <message>
        <source>Sticks and triggers are previewed on their controls above. Raw values are for diagnostics.</source>
        <translation>摇杆和扳机在上方各自的控件上预览。原始值用于诊断。</translation>
    </message>
    <message>
        <source>System authorization grants access to the selected mouse for this connection. Reconnecting it may require authorization again.</source>
        <translation>系统授权会在本次连接期间允许访问所选鼠标。重新连接后可能需要再次授权。</translation>
    </message>
    <message>
        <source>System cursor combines mouse input. For independent players, assign a separate device to each player.</source>
        <translation>系统光标会合并鼠标输入。如需玩家各自独立，请为每位玩家分配单独的设备。</translation>
    </message>
    <message>
        <source>These mouse interfaces were found by the system but cannot be read by the current user.</source>
        <translation>系统找到了这些鼠标接口，但当前用户无法读取。</translation>
    </message>
    <message>
        <source>This input is shared with other actions. Sharing is allowed.</source>
        <translation>此输入与其他操作共用。允许共用。</translation>
    </message>
    <message>
        <source>Unidentified inputs</source>
        <translation>未识别的输入</translation>
    </message>
    <message>
        <source>Use system cursor</source>
        <translation>使用系统光标</translation>
    </message>
    <message>
        <source>Use this device for %1</source>
        <translation>将此设备用于 %1</translation>
    </message>
    <message>
        <source>Virtual MIDI</source>
        <translation>虚拟 MIDI</translation>
    </message>
    <message>
        <source>China</source>
        <translation>中国</translation>
    </message>
    <message>
        <source>Taiwan</source>
        <translation>台湾</translation>
    </message>
    <message>
        <source>Hong Kong</source>
        <translation>香港</translation>
    </message>
    <message>
        <source>International</source>
        <translation>国际</translation>
    </message>
    <message>
        <source>Korea</source>
        <translation>韩国</translation>
    </message>
    <message>
        <source>Asia</source>
        <translation>亚洲</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>开始游戏</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Preflight checks</source>
        <translation>启动前检查</translation>
    </message>
    <message>
        <source>Runtime preparation</source>
        <translation>运行环境准备</translation>
    </message>
    <message>
        <source>Native process</source>
        <translation>原生进程</translation>
    </message>
    <message>
        <source>Core connection</source>
        <translation>核心连接</translation>
    </message>
    <message>
        <source>Opening game configuration</source>
        <translation>打开游戏配置</translation>
    </message>
    <message>
        <source>Game execution</source>
        <translation>游戏运行</translation>
    </message>
    <message>
        <source>Core admission</source>
        <translation>核心准入</translation>
    </message>
    <message>
        <source>Not reported</source>
        <translation>未报告</translation>
    </message>
    <message>
        <source>The upstream log was truncated.</source>
        <translation>上游日志已被截断。</translation>
    </message>
    <message>
        <source>Only the last 64 KiB of bridge stderr was retained.</source>
        <translation>仅保留了桥接程序标准错误输出的最后 64 KiB。</translation>
    </message>
    <message>
        <source>No game log was created for this attempt.</source>
        <translation>此次尝试没有生成游戏日志。</translation>
    </message>
    <message>
        <source>Game shortcuts</source>
        <translation>游戏快捷键</translation>
    </message>
    <message>
        <source>Start game</source>
        <translation>开始游戏</translation>
    </message>
    <message>
        <source>Switch game?</source>
        <translation>切换游戏？</translation>
    </message>
    <message>
        <source>Stop and switch</source>
        <translation>停止并切换</translation>
    </message>
    <message>
        <source>%1 is using this core. Stop it before starting %2?</source>
        <translation>%1 正在使用此核心。要先停止它再启动 %2 吗？</translation>
    </message>
    <message>
        <source>Region / version</source>
        <translation>地区 / 版本</translation>
    </message>
    <message>
        <source>LAST PLAYED</source>
        <translation>上次游玩</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>从未</translation>
    </message>
    <message>
        <source>Configure</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Remove favorite</source>
        <translation>取消收藏</translation>
    </message>
    <message>
        <source>Add favorite</source>
        <translation>加入收藏</translation>
    </message>
    <message>
        <source>Retry verification</source>
        <translation>重新校验</translation>
    </message>
    <message>
        <source>View details</source>
        <translation>查看详情</translation>
    </message>
    <message>
        <source>About this game</source>
        <translation>关于此游戏</translation>
    </message>
    <message>
        <source>Core integration is pending. Play opens an interface preview.</source>
        <translation>核心尚未接入。开始游戏将打开界面预览。</translation>
    </message>
    <message>
        <source>View all</source>
        <translation>查看全部</translation>
    </message>
    <message>
        <source>Press %1 to take a screenshot.</source>
        <translation>按 %1 截图。</translation>
    </message>
    <message>
        <source>Select a game to explore your collection</source>
        <translation>选择一个游戏，浏览你的收藏</translation>
    </message>
    <message>
        <source>No retained launch failure.</source>
        <translation>没有保留的启动失败记录。</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>Copy diagnostic</source>
        <translation>复制诊断信息</translation>
    </message>
    <message>
        <source>Exporting…</source>
        <translation>正在导出…</translation>
    </message>
    <message>
        <source>Export diagnostic</source>
        <translation>导出诊断信息</translation>
    </message>
    <message>
        <source>Local only. Reports may contain local paths and device names; review before sharing.</source>
        <translation>仅保存在本机。报告可能包含本地路径和设备名称，分享前请检查。</translation>
    </message>
    <message>
        <source>Collecting diagnostic evidence…</source>
        <translation>正在收集诊断证据…</translation>
    </message>
    <message>
        <source>Time (UTC)</source>
        <translation>时间 (UTC)</translation>
    </message>
    <message>
        <source>Launch attempt</source>
        <translation>启动尝试</translation>
    </message>
    <message>
        <source>Failure stage</source>
        <translation>失败阶段</translation>
    </message>
    <message>
        <source>Error code</source>
        <translation>错误代码</translation>
    </message>
    <message>
        <source>Exit code</source>
        <translation>退出代码</translation>
    </message>
    <message>
        <source>Signal</source>
        <translation>信号</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>程序</translation>
    </message>
    <message>
        <source>Backend</source>
        <translation>后端</translation>
    </message>
    <message>
        <source>Source log</source>
        <translation>来源日志</translation>
    </message>
    <message>
        <source>Hide log</source>
        <translation>隐藏日志</translation>
    </message>
    <message>
        <source>Show log tail</source>
        <translation>显示日志末尾</translation>
    </message>
    <message>
        <source>Preview shows the last 64 KiB. Copy/export includes all retained evidence; unavailable or truncated logs are marked.</source>
        <translation>预览仅显示最后 64 KiB。复制或导出包含全部保留的证据；不可用或被截断的日志会有标注。</translation>
    </message>
    <message>
        <source>Choose region</source>
        <translation>选择地区</translation>
    </message>
    <message>
        <source>Starting with the selected region in %1 s…</source>
        <translation>%1 秒后以所选地区启动…</translation>
    </message>
    <message>
        <source>Your selection is remembered for the next launch.</source>
        <translation>你的选择会在下次启动时沿用。</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>启动</translation>
    </message>
    <message>
        <source>Open the in-game menu for controls and settings.</source>
        <translation>打开游戏内菜单，调整操作和设置。</translation>
    </message>
    <message>
        <source>Toggle fullscreen for the focused game window on its current display.</source>
        <translation>在当前显示器上切换焦点游戏窗口的全屏状态。</translation>
    </message>
    <message>
        <source>Take a screenshot. View it on the game&apos;s details page.</source>
        <translation>截图。可在游戏详情页查看。</translation>
    </message>
    <message>
        <source>Save changes?</source>
        <translation>保存更改？</translation>
    </message>
    <message>
        <source>Saving, please wait.</source>
        <translation>正在保存，请稍候。</translation>
    </message>
    <message>
        <source>Save to this game&apos;s input profile.</source>
        <translation>保存到此游戏的输入配置。</translation>
    </message>
    <message>
        <source>This saves only the current preview, not the game&apos;s configuration.</source>
        <translation>这只会保存当前预览，不会保存游戏的配置。</translation>
    </message>
    <message>
        <source>Save preview</source>
        <translation>保存预览</translation>
    </message>
    <message>
        <source>Restore default bindings?</source>
        <translation>恢复默认绑定？</translation>
    </message>
    <message>
        <source>Restore this game&apos;s default buttons, aiming and display assignments? Save the page to keep the changes, or discard to undo.</source>
        <translation>恢复此游戏的默认按键、瞄准和显示器分配？保存页面以保留更改，或放弃以撤销。</translation>
    </message>
    <message>
        <source>Restore defaults</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Restore defaults…</source>
        <translation>恢复默认…</translation>
    </message>
    <message>
        <source>Clear P%1 bindings?</source>
        <translation>清除 P%1 的绑定？</translation>
    </message>
    <message>
        <source>Clear P%1 bindings…</source>
        <translation>清除 P%1 的绑定…</translation>
    </message>
    <message>
        <source>Clear all buttons and aiming bindings for this player? Other players, cabinet controls and crosshairs are kept. Save to keep the changes, or discard to undo.</source>
        <translation>清除此玩家的全部按键和瞄准绑定？其他玩家、机台控制和准星会保留。保存以保留更改，或放弃以撤销。</translation>
    </message>
    <message>
        <source>Clear bindings</source>
        <translation>清除绑定</translation>
    </message>
    <message>
        <source>Apply bindings to all regions?</source>
        <translation>将绑定应用到所有地区？</translation>
    </message>
    <message>
        <source>Copy this configuration to the other installed regions of this game? Existing bindings will be replaced. Regions with different cabinet controls are skipped. This does not link future changes or copy saves and other game settings.</source>
        <translation>将此配置复制到此游戏已安装的其他地区版本？现有绑定将被替换。机台控制不同的地区会被跳过。此操作不会关联以后的更改，也不会复制存档和其他游戏设置。</translation>
    </message>
    <message>
        <source>Apply to all regions…</source>
        <translation>应用到所有地区…</translation>
    </message>
    <message>
        <source>Regional bindings</source>
        <translation>地区绑定</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>已保存</translation>
    </message>
    <message>
        <source>Already shared</source>
        <translation>已共享</translation>
    </message>
    <message>
        <source>Already matches</source>
        <translation>已一致</translation>
    </message>
    <message>
        <source>Skipped: different cabinet controls</source>
        <translation>已跳过：机台控制不同</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>已跳过</translation>
    </message>
    <message>
        <source>Save not confirmed</source>
        <translation>保存未确认</translation>
    </message>
    <message>
        <source>Different cabinet controls</source>
        <translation>机台控制不同</translation>
    </message>
    <message>
        <source>Different input profile format</source>
        <translation>输入配置格式不同</translation>
    </message>
    <message>
        <source>Overlapping mouse input</source>
        <translation>鼠标输入重叠</translation>
    </message>
    <message>
        <source>System-cursor bindings for %1 may also respond to independent mice.</source>
        <translation>%1 的系统光标绑定也可能响应独立鼠标。</translation>
    </message>
    <message>
        <source>Clear their system-cursor aiming and buttons? Independent devices, keyboard bindings and other players are kept. You can then assign a device, or discard the changes.</source>
        <translation>清除它们的系统光标瞄准和按键？独立设备、键盘绑定和其他玩家会保留。之后可以分配设备，或放弃更改。</translation>
    </message>
    <message>
        <source>Clear system-cursor bindings</source>
        <translation>清除系统光标绑定</translation>
    </message>
    <message>
        <source>Set up device</source>
        <translation>设置设备</translation>
    </message>
    <message>
        <source>Keep bindings</source>
        <translation>保留绑定</translation>
    </message>
    <message>
        <source>Current configuration: up to %1P</source>
        <translation>当前配置：最多 %1P</translation>
    </message>
    <message>
        <source>Preview — connect a core to save game bindings.</source>
        <translation>预览 — 连接核心后才能保存游戏绑定。</translation>
    </message>
    <message>
        <source>Return to main window</source>
        <translation>返回主窗口</translation>
    </message>
    <message>
        <source>Open floating editor</source>
        <translation>打开浮动编辑器</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>处理中</translation>
    </message>
    <message>
        <source>Preview configuration</source>
        <translation>预览配置</translation>
    </message>
    <message>
        <source>Adding binding for %1. Press a key or operate the selected device.</source>
        <translation>正在为 %1 添加绑定。请按一个键或操作所选设备。</translation>
    </message>
    <message>
        <source>Replacing binding for %1. Press a key or operate the selected device.</source>
        <translation>正在替换 %1 的绑定。请按一个键或操作所选设备。</translation>
    </message>
    <message>
        <source>Click a binding to replace it; use × to remove it, or add another binding.</source>
        <translation>点击绑定可替换；用 × 删除，或添加另一个绑定。</translation>
    </message>
    <message>
        <source>Stop the game before restoring all input settings.</source>
        <translation>恢复全部输入设置前请先停止游戏。</translation>
    </message>
    <message>
        <source>Save your changes and stop the game before copying bindings.</source>
        <translation>复制绑定前请先保存更改并停止游戏。</translation>
    </message>
    <message>
        <source>Save to apply bindings. Use the in-game overlay to learn controller inputs.</source>
        <translation>保存以应用绑定。请使用游戏内浮层学习控制器输入。</translation>
    </message>
    <message>
        <source>Save to apply bindings to the running game. Stop the game to learn a controller input.</source>
        <translation>保存以将绑定应用到正在运行的游戏。停止游戏后才能学习控制器输入。</translation>
    </message>
    <message>
        <source>Save or discard your changes when leaving this page.</source>
        <translation>离开此页面时请保存或放弃更改。</translation>
    </message>
    <message>
        <source>Preview saves last for this session only.</source>
        <translation>预览保存仅在本次运行期间有效。</translation>
    </message>
    <message>
        <source>Invalid aim axis</source>
        <translation>无效的瞄准轴</translation>
    </message>
    <message>
        <source>Invalid aim mode</source>
        <translation>无效的瞄准模式</translation>
    </message>
    <message>
        <source>This device does not provide the selected aim axis</source>
        <translation>此设备不提供所选的瞄准轴</translation>
    </message>
    <message>
        <source>This source has no usable absolute position. Use the window pointer or an absolute device.</source>
        <translation>此输入源没有可用的绝对位置。请使用窗口指针或绝对定位设备。</translation>
    </message>
    <message>
        <source>Unknown aiming station or game screen</source>
        <translation>未知的瞄准位置或游戏屏幕</translation>
    </message>
    <message>
        <source>Unknown game screen display binding</source>
        <translation>未知的游戏屏幕显示器绑定</translation>
    </message>
    <message>
        <source>Calibration needs six coefficients</source>
        <translation>校准需要六个系数</translation>
    </message>
    <message>
        <source>Cannot restore default window mouse binding</source>
        <translation>无法恢复默认的窗口鼠标绑定</translation>
    </message>
    <message>
        <source>Choose a button, note or wheel input</source>
        <translation>请选择按钮、音符或滚轮输入</translation>
    </message>
    <message>
        <source>This core does not support continuous button bindings</source>
        <translation>此核心不支持连续按钮绑定</translation>
    </message>
    <message>
        <source>Move an axis or press a button for this action</source>
        <translation>请为此操作移动一个轴或按下一个按钮</translation>
    </message>
    <message>
        <source>Input kind does not match this action</source>
        <translation>输入类型与此操作不匹配</translation>
    </message>
    <message>
        <source>Device is unavailable</source>
        <translation>设备不可用</translation>
    </message>
    <message>
        <source>Device key is not valid UTF-8</source>
        <translation>设备标识不是有效的 UTF-8</translation>
    </message>
    <message>
        <source>Input was not reported by this device</source>
        <translation>此设备未报告该输入</translation>
    </message>
    <message>
        <source>Action no longer exists</source>
        <translation>该操作已不存在</translation>
    </message>
    <message>
        <source>Binding target changed</source>
        <translation>绑定目标已更改</translation>
    </message>
    <message>
        <source>Replace the existing coordinate binding instead</source>
        <translation>请改为替换现有的坐标绑定</translation>
    </message>
    <message>
        <source>Too many device roles</source>
        <translation>设备角色过多</translation>
    </message>
    <message>
        <source>This input is already bound to the action</source>
        <translation>此输入已绑定到该操作</translation>
    </message>
    <message>
        <source>Too many bindings</source>
        <translation>绑定过多</translation>
    </message>
    <message>
        <source>Input service exited (%1/%2); draft retained. %3</source>
        <translation>输入服务已退出（%1/%2）；草稿已保留。%3</translation>
    </message>
    <message>
        <source>Invalid input action catalog</source>
        <translation>无效的输入操作目录</translation>
    </message>
    <message>
        <source>Invalid or unsupported input document</source>
        <translation>无效或不受支持的输入文档</translation>
    </message>
    <message>
        <source>Unsupported or incomplete input profile; existing draft retained</source>
        <translation>输入配置文件不受支持或不完整；已保留现有草稿</translation>
    </message>
    <message>
        <source>Invalid input presentation groups</source>
        <translation>无效的输入展示分组</translation>
    </message>
    <message>
        <source>Invalid input presentation group</source>
        <translation>无效的输入展示分组项</translation>
    </message>
    <message>
        <source>Input presentation references an unknown action</source>
        <translation>输入展示引用了未知操作</translation>
    </message>
    <message>
        <source>Invalid aim test geometry</source>
        <translation>无效的瞄准测试几何数据</translation>
    </message>
    <message>
        <source>Invalid aim test region</source>
        <translation>无效的瞄准测试区域</translation>
    </message>
    <message>
        <source>Invalid input presentation</source>
        <translation>无效的输入展示</translation>
    </message>
    <message>
        <source>Invalid aim presentation</source>
        <translation>无效的瞄准展示</translation>
    </message>
    <message>
        <source>Invalid aim screen</source>
        <translation>无效的瞄准屏幕</translation>
    </message>
    <message>
        <source>Invalid aim station</source>
        <translation>无效的瞄准位置</translation>
    </message>
    <message>
        <source>Invalid aim player actions</source>
        <translation>无效的瞄准玩家操作</translation>
    </message>
    <message>
        <source>Invalid position groups</source>
        <translation>无效的位置分组</translation>
    </message>
    <message>
        <source>Invalid position group</source>
        <translation>无效的位置分组项</translation>
    </message>
    <message>
        <source>Invalid position group actions</source>
        <translation>无效的位置分组操作</translation>
    </message>
    <message>
        <source>Invalid position axis</source>
        <translation>无效的位置轴</translation>
    </message>
    <message>
        <source>This device does not provide the selected position axis</source>
        <translation>此设备不提供所选的位置轴</translation>
    </message>
    <message>
        <source>Unknown position group</source>
        <translation>未知的位置分组</translation>
    </message>
    <message>
        <source>Invalid position mode</source>
        <translation>无效的位置模式</translation>
    </message>
    <message>
        <source>Choose different horizontal and crouch axes</source>
        <translation>请为水平和下蹲选择不同的轴</translation>
    </message>
    <message>
        <source>%1 packages found</source>
        <translation>找到 %1 个安装包</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>游戏</translation>
    </message>
    <message>
        <source>The core refused to list the input devices.</source>
        <translation>核心拒绝列出输入设备。</translation>
    </message>
    <message>
        <source>The core refused to describe the input device.</source>
        <translation>核心拒绝提供输入设备的详细信息。</translation>
    </message>
    <message>
        <source>The core refused to read the input device.</source>
        <translation>核心拒绝读取输入设备。</translation>
    </message>
    <message>
        <source>The core refused to listen for input.</source>
        <translation>核心拒绝开始监听输入。</translation>
    </message>
    <message>
        <source>The core refused to report the captured input.</source>
        <translation>核心拒绝报告捕获的输入。</translation>
    </message>
    <message>
        <source>The core refused to assign the device.</source>
        <translation>核心拒绝分配该设备。</translation>
    </message>
    <message>
        <source>The core refused to open the MIDI port.</source>
        <translation>核心拒绝打开 MIDI 端口。</translation>
    </message>
    <message>
        <source>The core refused to open the MIDI input.</source>
        <translation>核心拒绝打开 MIDI 输入。</translation>
    </message>
    <message>
        <source>The core refused to move the pointer preview.</source>
        <translation>核心拒绝移动指针预览。</translation>
    </message>
    <message>
        <source>The core refused the input request.</source>
        <translation>核心拒绝了输入请求。</translation>
    </message>
    <message>
        <source>Core AOT ABI does not match its manifest</source>
        <translation>核心的 AOT ABI 与其清单不一致</translation>
    </message>
    <message>
        <source>Core AOT capability and handshake declaration disagree</source>
        <translation>核心的 AOT 能力与握手声明不一致</translation>
    </message>
    <message>
        <source>Core did not declare its frontend requirements</source>
        <translation>核心未声明其前端要求</translation>
    </message>
    <message>
        <source>Core execution ABI2 omitted its required host format capability</source>
        <translation>核心执行 ABI2 缺少所需的宿主格式能力</translation>
    </message>
    <message>
        <source>Core frontend requirements do not match its manifest</source>
        <translation>核心的前端要求与其清单不一致</translation>
    </message>
    <message>
        <source>Core omitted its required AOT ABI declaration</source>
        <translation>核心缺少所需的 AOT ABI 声明</translation>
    </message>
    <message>
        <source>Core package does not declare frontend requirements</source>
        <translation>核心软件包未声明前端要求</translation>
    </message>
    <message>
        <source>Invalid core AOT ABI declaration</source>
        <translation>核心的 AOT ABI 声明无效</translation>
    </message>
    <message>
        <source>Invalid host requirements</source>
        <translation>宿主要求无效</translation>
    </message>
    <message>
        <source>Invalid required frontend capability</source>
        <translation>所需的前端能力无效</translation>
    </message>
    <message>
        <source>Missing core capability: %1</source>
        <translation>缺少核心能力：%1</translation>
    </message>
    <message>
        <source>Native addon requires a core with the matching worker ABI/build binding</source>
        <translation>原生附加组件需要工作进程 ABI/构建绑定相匹配的核心</translation>
    </message>
    <message>
        <source>This AOT addon has no payload for this platform</source>
        <translation>此 AOT 附加组件没有适用于本平台的内容</translation>
    </message>
    <message>
        <source>This core exceeds the game&apos;s supported version range</source>
        <translation>此核心超出了游戏支持的版本范围</translation>
    </message>
    <message>
        <source>This core package is for another platform</source>
        <translation>此核心软件包适用于其他平台</translation>
    </message>
    <message>
        <source>This core requires Orvanel %1 or later</source>
        <translation>此核心需要 Orvanel %1 或更高版本</translation>
    </message>
    <message>
        <source>This core requires frontend capability %1 v%2</source>
        <translation>此核心需要前端能力 %1 v%2</translation>
    </message>
    <message>
        <source>This game requires a different core</source>
        <translation>此游戏需要其他核心</translation>
    </message>
    <message>
        <source>This game requires a newer core</source>
        <translation>此游戏需要更新版本的核心</translation>
    </message>
    <message>
        <source>Too many required frontend capabilities</source>
        <translation>所需的前端能力过多</translation>
    </message>
    <message>
        <source>Another report operation is in progress</source>
        <translation>另一个报告操作正在进行</translation>
    </message>
    <message>
        <source>Cannot commit report</source>
        <translation>无法提交报告</translation>
    </message>
    <message>
        <source>Cannot commit report export (check free space)</source>
        <translation>无法完成报告导出（请检查可用空间）</translation>
    </message>
    <message>
        <source>Cannot create export (check folder and free space)</source>
        <translation>无法创建导出文件（请检查文件夹和可用空间）</translation>
    </message>
    <message>
        <source>Cannot create report archive</source>
        <translation>无法创建报告压缩包</translation>
    </message>
    <message>
        <source>Cannot create report directory</source>
        <translation>无法创建报告目录</translation>
    </message>
    <message>
        <source>Cannot create report storage</source>
        <translation>无法创建报告存储</translation>
    </message>
    <message>
        <source>Cannot finish report archive</source>
        <translation>无法完成报告压缩包</translation>
    </message>
    <message>
        <source>Cannot lock report storage</source>
        <translation>无法锁定报告存储</translation>
    </message>
    <message>
        <source>Cannot read evidence</source>
        <translation>无法读取诊断证据</translation>
    </message>
    <message>
        <source>Cannot read report file</source>
        <translation>无法读取报告文件</translation>
    </message>
    <message>
        <source>Cannot read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>Cannot save report (check free space)</source>
        <translation>无法保存报告（请检查可用空间）</translation>
    </message>
    <message>
        <source>Cannot stage report</source>
        <translation>无法准备报告</translation>
    </message>
    <message>
        <source>Cannot write export (check free space)</source>
        <translation>无法写入导出文件（请检查可用空间）</translation>
    </message>
    <message>
        <source>Cannot write report</source>
        <translation>无法写入报告</translation>
    </message>
    <message>
        <source>Choose a PNG, JPEG or WebP image up to 20 MiB</source>
        <translation>请选择不超过 20 MiB 的 PNG、JPEG 或 WebP 图像</translation>
    </message>
    <message>
        <source>Choose a game</source>
        <translation>请选择游戏</translation>
    </message>
    <message>
        <source>Choose a local package file</source>
        <translation>请选择本地安装包文件</translation>
    </message>
    <message>
        <source>Choose a local report destination</source>
        <translation>请选择本地的报告保存位置</translation>
    </message>
    <message>
        <source>Choose a local screenshot</source>
        <translation>请选择本地截图</translation>
    </message>
    <message>
        <source>Choose a report category</source>
        <translation>请选择报告类别</translation>
    </message>
    <message>
        <source>Description is too long</source>
        <translation>描述过长</translation>
    </message>
    <message>
        <source>Diagnostic configuration is too large</source>
        <translation>诊断配置过大</translation>
    </message>
    <message>
        <source>Diagnostic directory is redirected</source>
        <translation>诊断目录被重定向</translation>
    </message>
    <message>
        <source>Dump exceeds attachment limit</source>
        <translation>转储文件超出附件大小限制</translation>
    </message>
    <message>
        <source>Dump identity changed; refresh diagnostic sources</source>
        <translation>转储文件已变化；请刷新诊断来源</translation>
    </message>
    <message>
        <source>Duplicate report attachment</source>
        <translation>报告附件重复</translation>
    </message>
    <message>
        <source>Evidence changed while reading</source>
        <translation>诊断证据在读取时发生了变化</translation>
    </message>
    <message>
        <source>Export outside diagnostic storage</source>
        <translation>请导出到诊断存储之外的位置</translation>
    </message>
    <message>
        <source>Install non-official executable addons individually to confirm their source</source>
        <translation>请逐个安装非官方的可执行附加组件，以确认其来源</translation>
    </message>
    <message>
        <source>Install the matching core to use this addon</source>
        <translation>请安装匹配的核心以使用此附加组件</translation>
    </message>
    <message>
        <source>Invalid dump path</source>
        <translation>转储文件路径无效</translation>
    </message>
    <message>
        <source>Invalid report ID</source>
        <translation>报告 ID 无效</translation>
    </message>
    <message>
        <source>Invalid report attachments</source>
        <translation>报告附件无效</translation>
    </message>
    <message>
        <source>Invalid report metadata</source>
        <translation>报告元数据无效</translation>
    </message>
    <message>
        <source>Unrecognized report</source>
        <translation>无法识别的报告</translation>
    </message>
    <message>
        <source>Invalid report path</source>
        <translation>报告路径无效</translation>
    </message>
    <message>
        <source>Invalid session</source>
        <translation>会话无效</translation>
    </message>
    <message>
        <source>Keep at most 20 reports; delete an old report first</source>
        <translation>最多保留 20 份报告；请先删除旧报告</translation>
    </message>
    <message>
        <source>Native crash; no matching session metadata remains</source>
        <translation>原生崩溃；没有保留匹配的会话元数据</translation>
    </message>
    <message>
        <source>Native dump is no longer available</source>
        <translation>原生转储文件已不可用</translation>
    </message>
    <message>
        <source>Not enough free space for report</source>
        <translation>可用空间不足，无法保存报告</translation>
    </message>
    <message>
        <source>Only game and resource packages are accepted in this folder</source>
        <translation>此文件夹只接受游戏包和资源包</translation>
    </message>
    <message>
        <source>Operation cancelled</source>
        <translation>操作已取消</translation>
    </message>
    <message>
        <source>Package changed during inspection; choose it again</source>
        <translation>安装包在检查期间发生了变化；请重新选择</translation>
    </message>
    <message>
        <source>Package operation failed</source>
        <translation>安装包操作失败</translation>
    </message>
    <message>
        <source>Redirected report directory retained</source>
        <translation>已保留被重定向的报告目录</translation>
    </message>
    <message>
        <source>Refresh and select a diagnostic session</source>
        <translation>请刷新并选择一个诊断会话</translation>
    </message>
    <message>
        <source>Report attachment changed; original retained</source>
        <translation>报告附件已变化；已保留原件</translation>
    </message>
    <message>
        <source>Report attachment is in use; retry deletion later</source>
        <translation>报告附件正在使用中；请稍后重试删除</translation>
    </message>
    <message>
        <source>Report changed during export</source>
        <translation>报告在导出期间发生了变化</translation>
    </message>
    <message>
        <source>Report contains a redirected path</source>
        <translation>报告包含被重定向的路径</translation>
    </message>
    <message>
        <source>Report directory could not be removed</source>
        <translation>无法删除报告目录</translation>
    </message>
    <message>
        <source>Report file exceeds size limit</source>
        <translation>报告文件超出大小限制</translation>
    </message>
    <message>
        <source>Report metadata could not be removed</source>
        <translation>无法删除报告元数据</translation>
    </message>
    <message>
        <source>Report operation failed</source>
        <translation>报告操作失败</translation>
    </message>
    <message>
        <source>Report storage contains a redirected file</source>
        <translation>报告存储包含被重定向的文件</translation>
    </message>
    <message>
        <source>Report storage is full; delete an old report first</source>
        <translation>报告存储已满；请先删除旧报告</translation>
    </message>
    <message>
        <source>Report storage limit reached</source>
        <translation>已达到报告存储上限</translation>
    </message>
    <message>
        <source>Report storage needs manual review</source>
        <translation>报告存储需要人工检查</translation>
    </message>
    <message>
        <source>Report subject is too long</source>
        <translation>报告主题过长</translation>
    </message>
    <message>
        <source>Some report files could not be read; they were retained</source>
        <translation>部分报告文件无法读取；已保留这些文件</translation>
    </message>
    <message>
        <source>Some source logs were already truncated</source>
        <translation>部分来源日志已被截断</translation>
    </message>
    <message>
        <source>Supported by current core</source>
        <translation>当前核心支持</translation>
    </message>
    <message>
        <source>This version was already installed with different content</source>
        <translation>此版本已以不同的内容安装过</translation>
    </message>
    <message>
        <source>Unrecognized report directory retained</source>
        <translation>已保留无法识别的报告目录</translation>
    </message>
    <message>
        <source>Unrecognized report file retained for review</source>
        <translation>已保留无法识别的报告文件以供检查</translation>
    </message>
</context>
<context>
    <name>orvanel::GameGalleryModel</name>
    <message>
        <source>This screenshot is no longer in the gallery.</source>
        <translation>此截图已不在图库中。</translation>
    </message>
    <message>
        <source>Could not delete screenshot: %1</source>
        <translation>无法删除截图：%1</translation>
    </message>
</context>
<context>
    <name>orvanel::ScreenshotLibraryModel</name>
    <message>
        <source>This screenshot is no longer in the gallery.</source>
        <translation>此截图已不在图库中。</translation>
    </message>
    <message>
        <source>Could not delete screenshot: %1</source>
        <translation>无法删除截图：%1</translation>
    </message>
</context>
<context>
    <name>orvanel::RuntimeModel</name>
    <message>
        <source>No executable is configured for %1.</source>
        <translation>未为 %1 配置可执行文件。</translation>
    </message>
    <message>
        <source>Cannot create private mock state.</source>
        <translation>无法创建私有模拟状态。</translation>
    </message>
</context>
<context>
    <name>orvanel::PointerAccess</name>
    <message>
        <source>Device access allowed until it is unplugged.</source>
        <translation>已允许访问此设备，直到将其拔出。</translation>
    </message>
    <message>
        <source>Device authorization was cancelled.</source>
        <translation>设备授权已取消。</translation>
    </message>
    <message>
        <source>Could not authorize this device. Check the system authorization dialog.</source>
        <translation>无法授权此设备。请查看系统授权对话框。</translation>
    </message>
    <message>
        <source>Could not open system authorization.</source>
        <translation>无法打开系统授权。</translation>
    </message>
</context>
<context>
    <name>orvanel::OverlayController</name>
    <message>
        <source>Finish the existing binding changes before editing another game.</source>
        <translation>请先完成当前的绑定更改，再编辑其他游戏。</translation>
    </message>
    <message>
        <source>The input editor is busy; try again shortly.</source>
        <translation>输入编辑器正忙，请稍后再试。</translation>
    </message>
</context>
<context>
    <name>orvanel::CrosshairProfiles</name>
    <message>
        <source>No crosshair</source>
        <translation>无准星</translation>
    </message>
    <message>
        <source>Cross</source>
        <translation>十字</translation>
    </message>
    <message>
        <source>Split cross</source>
        <translation>分离十字</translation>
    </message>
    <message>
        <source>Cross with dot</source>
        <translation>带点十字</translation>
    </message>
    <message>
        <source>Ring</source>
        <translation>圆环</translation>
    </message>
    <message>
        <source>Ring with dot</source>
        <translation>带点圆环</translation>
    </message>
    <message>
        <source>Ring with cross</source>
        <translation>带十字圆环</translation>
    </message>
    <message>
        <source>T-shape</source>
        <translation>T 形</translation>
    </message>
    <message>
        <source>Corner brackets</source>
        <translation>角括号</translation>
    </message>
    <message>
        <source>Dot</source>
        <translation>圆点</translation>
    </message>
    <message>
        <source>Enter a name of 1–80 characters.</source>
        <translation>请输入 1–80 个字符的名称。</translation>
    </message>
    <message>
        <source>A crosshair profile with this name already exists.</source>
        <translation>已存在同名的准星方案。</translation>
    </message>
    <message>
        <source>Choose a local PNG file.</source>
        <translation>请选择本地 PNG 文件。</translation>
    </message>
    <message>
        <source>Crosshair profile not found.</source>
        <translation>找不到该准星方案。</translation>
    </message>
    <message>
        <source>Duplicate a built-in profile before editing it.</source>
        <translation>请先复制内置方案，再进行编辑。</translation>
    </message>
    <message>
        <source>Invalid crosshair appearance settings.</source>
        <translation>准星外观设置无效。</translation>
    </message>
    <message>
        <source>Invalid player or crosshair profile.</source>
        <translation>玩家或准星方案无效。</translation>
    </message>
    <message>
        <source>No crosshair has no editable appearance.</source>
        <translation>“无准星”没有可编辑的外观。</translation>
    </message>
    <message>
        <source>The PNG could not be read or exceeds 2 MiB.</source>
        <translation>无法读取该 PNG，或其超过 2 MiB。</translation>
    </message>
    <message>
        <source>The crosshair data directory is unavailable.</source>
        <translation>准星数据目录不可用。</translation>
    </message>
    <message>
        <source>The crosshair image could not be saved.</source>
        <translation>无法保存准星图像。</translation>
    </message>
    <message>
        <source>The saved crosshair image is damaged.</source>
        <translation>已保存的准星图像已损坏。</translation>
    </message>
    <message>
        <source>The saved crosshair image is unavailable.</source>
        <translation>已保存的准星图像不可用。</translation>
    </message>
    <message>
        <source>This profile cannot be deleted.</source>
        <translation>无法删除此方案。</translation>
    </message>
    <message>
        <source>This template is in use. Confirm deletion; saved game appearances will be kept.</source>
        <translation>此模板正在使用。请确认删除；已保存的游戏外观将会保留。</translation>
    </message>
    <message>
        <source>Unknown crosshair setting.</source>
        <translation>未知的准星设置。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Choose a PNG image no larger than 2 MiB.</source>
        <translation>请选择不超过 2 MiB 的 PNG 图像。</translation>
    </message>
    <message>
        <source>Choose a static PNG image.</source>
        <translation>请选择静态 PNG 图像。</translation>
    </message>
    <message>
        <source>The PNG image could not be decoded.</source>
        <translation>无法解码该 PNG 图像。</translation>
    </message>
    <message>
        <source>The PNG image is damaged.</source>
        <translation>该 PNG 图像已损坏。</translation>
    </message>
    <message>
        <source>The image is fully transparent.</source>
        <translation>该图像完全透明。</translation>
    </message>
    <message>
        <source>The image must be square, with each side between 16 and 512 pixels.</source>
        <translation>图像必须为正方形，边长在 16 到 512 像素之间。</translation>
    </message>
</context>
<context>
    <name>orvanel::SingleInstance</name>
    <message>
        <source>Cannot access the application instance lock. Check the instance directory permissions.</source>
        <translation>无法访问应用程序实例锁。请检查实例目录的权限。</translation>
    </message>
    <message>
        <source>Cannot create the application instance directory.</source>
        <translation>无法创建应用程序实例目录。</translation>
    </message>
    <message>
        <source>Orvanel is already running, but its window could not be activated. No second instance was started.</source>
        <translation>Orvanel 已在运行，但无法激活其窗口。未启动第二个实例。</translation>
    </message>
</context>
</TS>

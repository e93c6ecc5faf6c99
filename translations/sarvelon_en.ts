<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>GuideWindow</name>
    <message>
        <source>用户指南</source>
        <translation>User Guide</translation>
    </message>
    <message>
        <source>找不到用户指南: %1</source>
        <translation>The user guide cannot be found: %1</translation>
    </message>
</context>
<context>
    <name>LockDialog</name>
    <message>
        <source>输出锁定</source>
        <translation>Output Lock</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>截止时间</source>
        <translation>Until</translation>
    </message>
    <message>
        <source>最长 %1 天</source>
        <translation>At most %1 days</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Sarvelon矩阵管理系统</source>
        <translation>Sarvelon Matrix Manager</translation>
    </message>
    <message>
        <source>信息提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>RouteBox</name>
    <message>
        <source>快速路由</source>
        <translation>Quick route</translation>
    </message>
    <message>
        <source>输入 输出，如 3 12 或 摄像 投影2</source>
        <translation>input output, e.g. 3 12 or camera proj2</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>输
入
通
道</source>
        <translation>I
N
P
U
T
S</translation>
    </message>
    <message>
        <source>你是否要将机器复位到出厂缺省设置？</source>
        <translation>Reset the matrix to its factory settings?</translation>
    </message>
    <message>
        <source>矩阵连接失败!</source>
        <translation>Matrix connection failed!</translation>
    </message>
    <message>
        <source>预选列表</source>
        <translation>Preselected</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>网口</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>离线模式</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>系统(&amp;S)</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>用户管理(&amp;U)...</source>
        <translation>&amp;User Manager...</translation>
    </message>
    <message>
        <source>历史操作指令(&amp;H)</source>
        <translation>Command &amp;History</translation>
    </message>
    <message>
        <source>退出(E)...</source>
        <translation>Exit...</translation>
    </message>
    <message>
        <source>调试工具(&amp;T)</source>
        <translation>Debug &amp;Tools</translation>
    </message>
    <message>
        <source>串口调试助手(&amp;S)...</source>
        <translation>&amp;Serial Debug Assistant...</translation>
    </message>
    <message>
        <source>网络调试助手(&amp;N)...</source>
        <translation>&amp;Network Debug Assistant...</translation>
    </message>
    <message>
        <source>设置通讯超时时间...</source>
        <translation>Reply Time-out...</translation>
    </message>
    <message>
        <source>矩阵管理(&amp;M)</source>
        <translation>&amp;Matrices</translation>
    </message>
    <message>
        <source>矩阵编辑(&amp;V)</source>
        <translation>Matrix &amp;Editor</translation>
    </message>
    <message>
        <source>路由(&amp;R)</source>
        <translation>&amp;Routing</translation>
    </message>
    <message>
        <source>预选(&amp;P)</source>
        <translation>&amp;Preselect</translation>
    </message>
    <message>
        <source>撤销(&amp;Z)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>重做(&amp;Y)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>中文(&amp;C)</source>
        <translation>&amp;Chinese</translation>
    </message>
    <message>
        <source>英文(&amp;E)</source>
        <translation>&amp;English</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>用户指南(&amp;U)...</source>
        <translation>&amp;User Guide...</translation>
    </message>
    <message>
        <source>关于(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>      输入通道</source>
        <translation>      Input</translation>
    </message>
    <message>
        <source>        输出通道     </source>
        <translation>        Output     </translation>
    </message>
    <message>
        <source>通道选择</source>
        <translation>Route</translation>
    </message>
    <message>
        <source>矩阵控制</source>
        <translation>Matrix Control</translation>
    </message>
    <message>
        <source>视频 </source>
        <translation>Video</translation>
    </message>
    <message>
        <source>音频 </source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>复合</source>
        <translation>Comp</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Out</translation>
    </message>
    <message>
        <source>节电模式</source>
        <translation>Power saving</translation>
    </message>
    <message>
        <source>静音状态</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>止像状态</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>预置信息列表</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>存储</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>调用</source>
        <translation>Recall</translation>
    </message>
    <message>
        <source>通道信息</source>
        <translation>Channel information</translation>
    </message>
    <message>
        <source>更新状态</source>
        <translation>Update status</translation>
    </message>
    <message>
        <source>机器复位</source>
        <translation>Reset matrix</translation>
    </message>
    <message>
        <source>输出通道</source>
        <translation>OUTPUTS</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Take</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>规格：</source>
        <translation>Size: </translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Series: </translation>
    </message>
    <message>
        <source>联机状态：OffLine</source>
        <translation>Link:OffLine</translation>
    </message>
    <message>
        <source>通信方式：</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <source>通信状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>通信方式:</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <source>通信超时</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>获取机器状态信息失败！</source>
        <translation>Could not read the matrix status!</translation>
    </message>
    <message>
        <source>预置场景</source>
        <translation>Preset scene</translation>
    </message>
    <message>
        <source>请先选择预置号！</source>
        <translation>Select a preset number first!</translation>
    </message>
    <message>
        <source>储存失败!</source>
        <translation>Store failed!</translation>
    </message>
    <message>
        <source>此号无预置场景，请重新选择！</source>
        <translation>No scene under this number: choose another!</translation>
    </message>
    <message>
        <source>调用失败!</source>
        <translation>Recall failed!</translation>
    </message>
    <message>
        <source>场景调用成功!</source>
        <translation>Preset recalled!</translation>
    </message>
    <message>
        <source>更新状态成功!</source>
        <translation>Status updated!</translation>
    </message>
    <message>
        <source>更新矩阵失败!</source>
        <translation>Matrix update failed!</translation>
    </message>
    <message>
        <source>输入</source>
        <comment>a channel</comment>
        <translation>Input </translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>输出</source>
        <comment>a channel</comment>
        <translation>Output </translation>
    </message>
    <message>
        <source>当前:</source>
        <translation>now: </translation>
    </message>
    <message>
        <source>  (已连接，回车断开)</source>
        <translation>  (routed: Enter disconnects)</translation>
    </message>
    <message>
        <source>请再输入输出通道</source>
        <translation>Now type the output</translation>
    </message>
    <message>
        <source>没有匹配的输入通道!</source>
        <translation>No input matches!</translation>
    </message>
    <message>
        <source>没有匹配的输出通道!</source>
        <translation>No output matches!</translation>
    </message>
    <message>
        <source>没有匹配的通道!</source>
        <translation>No channel pair matches!</translation>
    </message>
    <message>
        <source>请先选择输出内容!</source>
        <translation>Tick the layers to route first!</translation>
    </message>
    <message>
        <source>通讯超时，将更新状态!</source>
        <translation>No reply in time: reading the status back!</translation>
    </message>
    <message>
        <source>通道选择成功!</source>
        <translation>Routing done!</translation>
    </message>
    <message>
        <source>更新状态失败!</source>
        <translation>Status update failed!</translation>
    </message>
    <message>
        <source>输入通道:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>输出通道:</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>|V|-&gt;输出通道:</source>
        <translation>|V|-&gt;Output:</translation>
    </message>
    <message>
        <source>|A|-&gt;输出通道:</source>
        <translation>|A|-&gt;Output:</translation>
    </message>
    <message>
        <source>|VA|-&gt;输出通道:</source>
        <translation>|VA|-&gt;Output:</translation>
    </message>
    <message>
        <source>预选 </source>
        <translation>Preselected </translation>
    </message>
    <message>
        <source>  跳过: </source>
        <translation>  skipped: </translation>
    </message>
    <message>
        <source>预选尚未执行，是否放弃？</source>
        <translation>The preselection has not been taken. Discard it?</translation>
    </message>
    <message>
        <source>已跳过: </source>
        <translation>Skipped: </translation>
    </message>
    <message>
        <source>预选执行中断! 未执行任何一项</source>
        <translation>Take stopped! Nothing was taken</translation>
    </message>
    <message>
        <source>预选执行中断! 已执行: </source>
        <translation>Take stopped! Taken: </translation>
    </message>
    <message>
        <source>设置通讯超时</source>
        <translation>Reply Time-out</translation>
    </message>
    <message>
        <source>通讯超时(毫秒)</source>
        <translation>Reply time-out (ms)</translation>
    </message>
    <message>
        <source>软件版本V2.00</source>
        <translation>Software version V2.00</translation>
    </message>
    <message>
        <source>矩阵状态已改变，无法重做!</source>
        <translation>The matrix has changed: cannot redo!</translation>
    </message>
    <message>
        <source>矩阵状态已改变，无法撤销!</source>
        <translation>The matrix has changed: cannot undo!</translation>
    </message>
    <message>
        <source>%1 已锁定，复位会改变全部输出，是否继续？</source>
        <translation>%1 locked. A reset changes every output. Go on?</translation>
    </message>
    <message>
        <source>输出 %1 已被 %2 锁定</source>
        <translation>Output %1 is locked by %2</translation>
    </message>
    <message>
        <source>输出 %1 已被 %2 锁定: %3</source>
        <translation>Output %1 is locked by %2: %3</translation>
    </message>
    <message>
        <source>  本人锁定: 输出 %1</source>
        <translation>  your lock: output %1</translation>
    </message>
    <message>
        <source>输出 %1 已由你锁定，是否仍要切换？</source>
        <translation>You locked output %1. Route it all the same?</translation>
    </message>
    <message>
        <source>输出 %1 (%2)</source>
        <translation>Output %1 (%2)</translation>
    </message>
    <message>
        <source>输出 %1</source>
        <translation>Output %1</translation>
    </message>
    <message>
        <source>输出 %1 由 %2 锁定，是否解除？</source>
        <translation>Output %1 is locked by %2. Release it?</translation>
    </message>
    <message>
        <source>修改锁定...</source>
        <translation>Change Lock...</translation>
    </message>
    <message>
        <source>锁定输出 %1...</source>
        <translation>Lock Output %1...</translation>
    </message>
    <message>
        <source>解除锁定</source>
        <translation>Release Lock</translation>
    </message>
    <message>
        <source>解锁</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>锁定人:%1</source>
        <translation>Locked by:%1</translation>
    </message>
    <message>
        <source>原因:%1</source>
        <translation>Reason:%1</translation>
    </message>
    <message>
        <source>截止:%1</source>
        <translation>Until:%1</translation>
    </message>
    <message>
        <source>已被外部改动!</source>
        <translation>Changed from outside!</translation>
    </message>
    <message>
        <source>%1 已锁定，调用预置会改变全部输出，是否继续？</source>
        <translation>%1 locked. A preset recall changes every output. Go on?</translation>
    </message>
    <message>
        <source>矩阵已在其他位置修改，预选已放弃!</source>
        <translation>The matrix was changed at another position; the pending take was dropped!</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>矩阵连接失败!</source>
        <translation>Matrix connection failed!</translation>
    </message>
    <message>
        <source>串口调试助手</source>
        <translation>Serial Debug Assistant</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>自动清除</source>
        <translation>Clear on send</translation>
    </message>
    <message>
        <source>十六进制显示</source>
        <translation>Show as hex</translation>
    </message>
    <message>
        <source>清空接收区</source>
        <translation>Clear received</translation>
    </message>
    <message>
        <source>发送指令</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>矩阵连接正常!</source>
        <translation>Matrix connection OK!</translation>
    </message>
    <message>
        <source>通信超时</source>
        <translation>Timeout</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>矩阵编辑</source>
        <translation>Matrix Editor</translation>
    </message>
    <message>
        <source>矩阵列表</source>
        <translation>Matrices</translation>
    </message>
    <message>
        <source>矩阵系列</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>矩阵标识</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>输入通道</source>
        <translation>Inputs</translation>
    </message>
    <message>
        <source>输出通道</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>IP 地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>端口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>子网掩码</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>添  加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删  除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>网口</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>离线模式</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>端口设置</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <source>测试连接</source>
        <translation>Test link</translation>
    </message>
    <message>
        <source>矩阵修改</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>通道信息描述</source>
        <translation>Descriptions</translation>
    </message>
    <message>
        <source>退      出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>矩阵信息输入不完整!</source>
        <translation>The matrix settings are incomplete!</translation>
    </message>
    <message>
        <source>矩阵最大支持72×72</source>
        <translation>A matrix has at most 72×72 channels</translation>
    </message>
    <message>
        <source>端口号范围为1-65535!</source>
        <translation>The port must be 1-65535!</translation>
    </message>
    <message>
        <source>矩阵连接正常!</source>
        <translation>Matrix connection OK!</translation>
    </message>
    <message>
        <source>矩阵连接失败!</source>
        <translation>Matrix connection failed!</translation>
    </message>
    <message>
        <source>网口测试连接OK!</source>
        <translation>Network test connection OK!</translation>
    </message>
    <message>
        <source>网口连接失败！</source>
        <translation>Network port connection failed!</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>用户权限管理</source>
        <translation>User Manager</translation>
    </message>
    <message>
        <source>用户列表</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>密    码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>权限设置</source>
        <translation>Rights</translation>
    </message>
    <message>
        <source>一般操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>系统管理员</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>至少保留一个系统管理员!</source>
        <translation>Keep at least one administrator!</translation>
    </message>
    <message>
        <source>用户名或密码不能为空!</source>
        <translation>Name and password must not be empty!</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>网络调试助手</source>
        <translation>Network Debug Assistant</translation>
    </message>
    <message>
        <source>IP 地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>端口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>十六进制显示</source>
        <translation>Show as hex</translation>
    </message>
    <message>
        <source>清空接收区</source>
        <translation>Clear received</translation>
    </message>
    <message>
        <source>发送指令</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>网络连接失败！</source>
        <translation>Network connection failed!</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>记住用户名和密码</source>
        <translation>Save name and password</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>用户名错误！</source>
        <translation>Wrong user name!</translation>
    </message>
    <message>
        <source>密码错误！</source>
        <translation>Wrong password!</translation>
    </message>
    <message>
        <source>无法连接数据库!</source>
        <translation>Cannot reach the database!</translation>
    </message>
</context>
<context>
    <name>TForm7</name>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>第%1行%2</source>
        <translation>line %1%2</translation>
    </message>
    <message>
        <source> 等%1行</source>
        <translation> (%1 lines)</translation>
    </message>
    <message>
        <source>导入失败，没有写入任何描述!</source>
        <translation>Import failed, no description was written!</translation>
    </message>
    <message>
        <source>矩阵没有这些通道: </source>
        <translation>The matrix has no such channels: </translation>
    </message>
    <message>
        <source>通道重复: </source>
        <translation>Channels named twice: </translation>
    </message>
    <message>
        <source>无法识别的行: </source>
        <translation>Lines that are no channel: </translation>
    </message>
    <message>
        <source>将修改%1条通道描述。</source>
        <translation>%1 channel descriptions will change.</translation>
    </message>
    <message>
        <source>以下描述超过40字节，将被截断:</source>
        <translation>These descriptions are longer than 40 bytes and will be cut:</translation>
    </message>
    <message>
        <source>是否导入？</source>
        <translation>Import them?</translation>
    </message>
    <message>
        <source>通道描述</source>
        <translation>Channel Descriptions</translation>
    </message>
    <message>
        <source>矩阵名称：</source>
        <translation>Matrix:</translation>
    </message>
    <message>
        <source>通道类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>通道号</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>通道信息描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>添   加</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退   出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>无法读取文件!</source>
        <translation>Cannot read the file!</translation>
    </message>
    <message>
        <source>没有需要修改的通道描述!</source>
        <translation>No channel description needs changing!</translation>
    </message>
    <message>
        <source>导入成功!</source>
        <translation>Imported!</translation>
    </message>
    <message>
        <source>无法写入文件!</source>
        <translation>Cannot write the file!</translation>
    </message>
    <message>
        <source>导出成功!</source>
        <translation>Exported!</translation>
    </message>
</context>
<context>
    <name>TForm8</name>
    <message>
        <source>预置存储</source>
        <translation>Store Preset</translation>
    </message>
    <message>
        <source>预置号</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>注释说明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TForm9</name>
    <message>
        <source>历史操作指令</source>
        <translation>Command History</translation>
    </message>
    <message>
        <source>矩阵标识</source>
        <translation>Matrix</translation>
    </message>
    <message>
        <source>通信代码</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>清   空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>返   回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>link::DeviceLink</name>
    <message>
        <source>矩阵连接正常!</source>
        <translation>Matrix connection OK!</translation>
    </message>
    <message>
        <source>矩阵连接失败!</source>
        <translation>Matrix connection failed!</translation>
    </message>
    <message>
        <source>联机状态:Online</source>
        <translation>Link:Online</translation>
    </message>
    <message>
        <source>联机状态:Offline</source>
        <translation>Link:Offline</translation>
    </message>
    <message>
        <source>网口未打开!</source>
        <translation>Network port not open!</translation>
    </message>
    <message>
        <source>网络连接失败！</source>
        <translation>Network connection failed!</translation>
    </message>
    <message>
        <source>网络连接失败</source>
        <translation>Network connection failed</translation>
    </message>
</context>
<context>
    <name>take</name>
    <message>
        <source>输出 All</source>
        <translation>All outputs</translation>
    </message>
    <message>
        <source>输出 </source>
        <translation>Output </translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>断开</source>
        <translation>disconnected</translation>
    </message>
</context>
</TS>

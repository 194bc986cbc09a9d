<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Tovrel::Browser</name>
    <message>
        <source>Not a web address: %1</source>
        <translation>不是网页地址：%1</translation>
    </message>
    <message>
        <source>No web browser could be started for %1</source>
        <translation>无法启动网页浏览器打开 %1</translation>
    </message>
</context>
<context>
    <name>Tovrel::CaptionLabel</name>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>全选(&amp;A)</translation>
    </message>
</context>
<context>
    <name>Tovrel::Document</name>
    <message>
        <source>The document has no file to be saved to</source>
        <translation>文档没有可以保存到的文件</translation>
    </message>
    <message>
        <source>the document could not be written out</source>
        <translation>无法写出文档</translation>
    </message>
    <message>
        <source>Not saved, the new file would not read back: %1</source>
        <translation>没有保存：新文件将无法再读出：%1</translation>
    </message>
    <message>
        <source>No document is loaded</source>
        <translation>没有载入任何文档</translation>
    </message>
    <message>
        <source>The document is not loaded (%1)</source>
        <translation>文档没有载入（%1）</translation>
    </message>
</context>
<context>
    <name>Tovrel::ErrorGuard</name>
    <message>
        <source>An unexpected error occurred</source>
        <translation>发生了意外错误</translation>
    </message>
</context>
<context>
    <name>Tovrel::Fetch</name>
    <message>
        <source>Cannot load %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>the document is larger than %1 MiB</source>
        <translation>文档大于 %1 MiB</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>no complete answer within %1 seconds</source>
        <translation>超时：%1 秒内没有收到完整的回复</translation>
    </message>
    <message>
        <source>the program is closing</source>
        <translation>程序正在关闭</translation>
    </message>
    <message>
        <source>too many redirects</source>
        <translation>重定向次数太多</translation>
    </message>
    <message>
        <source>a redirect from https to plain http was refused</source>
        <translation>拒绝了从 https 到 http 的重定向</translation>
    </message>
    <message>
        <source>the server answered %1 %2</source>
        <translation>服务器返回 %1 %2</translation>
    </message>
    <message>
        <source>the compressed reply is damaged or unpacks to more than %1 MiB</source>
        <translation>压缩的回复已损坏，或解压后大于 %1 MiB</translation>
    </message>
</context>
<context>
    <name>Tovrel::FetchProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>正在读取</translation>
    </message>
    <message>
        <source>Loading %1</source>
        <translation>正在读取 %1</translation>
    </message>
    <message>
        <source>%1 of %2 received</source>
        <translation>已收到 %1，共 %2</translation>
    </message>
    <message>
        <source>%1 received</source>
        <translation>已收到 %1</translation>
    </message>
    <message>
        <source>Waiting for the server</source>
        <translation>正在等待服务器</translation>
    </message>
</context>
<context>
    <name>Tovrel::File</name>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>Tovrel::Listing</name>
    <message>
        <source>The feed has no channel</source>
        <translation>订阅源中没有频道</translation>
    </message>
</context>
<context>
    <name>Tovrel::Node</name>
    <message>
        <source>Element &quot;%1&quot; holds more than plain text</source>
        <translation>元素“%1”的内容不是纯文本</translation>
    </message>
    <message>
        <source>The document has no such node</source>
        <translation>文档中没有这个节点</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>列表索引越界（%1）</translation>
    </message>
    <message>
        <source>Cannot add element &quot;%1&quot;</source>
        <translation>无法添加元素“%1”</translation>
    </message>
</context>
<context>
    <name>Tovrel::PageFile</name>
    <message>
        <source>cannot create the folder for the page file</source>
        <translation>无法创建页面文件所在的文件夹</translation>
    </message>
</context>
<context>
    <name>Tovrel::Parse</name>
    <message>
        <source>%1: not a well-formed XML document</source>
        <translation>%1：不是格式正确的 XML 文档</translation>
    </message>
    <message>
        <source>%1: line %2, column %3: %4</source>
        <translation>%1：第 %2 行第 %3 列：%4</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: the document is empty</source>
        <translation>%1：文档是空的</translation>
    </message>
    <message>
        <source>%1: the document is too large</source>
        <translation>%1：文档太大</translation>
    </message>
    <message>
        <source>%1: out of memory</source>
        <translation>%1：内存不足</translation>
    </message>
</context>
<context>
    <name>Tovrel::SingleInstance</name>
    <message>
        <source>There is no runtime folder for the lock that keeps a second copy of the program off the watch list</source>
        <translation>没有可用的运行时文件夹，无法建立防止程序第二个副本同时使用关注列表的锁</translation>
    </message>
    <message>
        <source>Another copy of the program has this watch list open but does not answer</source>
        <translation>程序的另一个副本正在使用这个关注列表，但没有响应</translation>
    </message>
    <message>
        <source>cannot create the lock that keeps a second copy of the program off the watch list</source>
        <translation>无法建立防止程序第二个副本同时使用关注列表的锁</translation>
    </message>
</context>
<context>
    <name>Tovrel::WatchList</name>
    <message>
        <source>The watch list %1 could not be read when the program started, so no user can be added. Put it right and start the program again</source>
        <translation>程序启动时未能读取关注列表 %1，所以无法增加关注。请修正这个文件，然后重新启动程序</translation>
    </message>
    <message>
        <source>The watch list %1 does not exist. To begin one, save a file of that name holding the single line &lt;list/&gt;</source>
        <translation>关注列表 %1 不存在。要开始使用，请建立这个文件，内容只有一行：&lt;list/&gt;</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
</context>
<context>
    <name>Tovrel::WebView</name>
    <message>
        <source>Open Link in Web Browser</source>
        <translation>在网页浏览器中打开链接</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Tovrel::Archive</name>
    <message>
        <source>This entry&apos;s body is longer than 1 MiB: it is shown cut.</source>
        <translation>这篇日志的正文超过 1 MiB，只显示了前面一部分。</translation>
    </message>
    <message>
        <source>The archive no longer keeps this entry&apos;s body, to stay within its size.</source>
        <translation>为了控制存档大小，这篇日志的正文已不再保存。</translation>
    </message>
    <message>
        <source>The archive has no body of this entry.</source>
        <translation>存档中没有这篇日志的正文。</translation>
    </message>
    <message>
        <source>Whose entries</source>
        <translation>日志作者</translation>
    </message>
    <message numerus="yes">
        <source>%n entries found.</source>
        <translation>
            <numerusform>找到 %n 篇日志。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries listed, more below.</source>
        <translation>
            <numerusform>已列出 %n 篇日志，下面还有。</numerusform>
        </translation>
    </message>
    <message>
        <source>No entry found.</source>
        <translation>没有找到日志。</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>正在搜索…</translation>
    </message>
    <message>
        <source>This entry is no longer in the archive.</source>
        <translation>这篇日志已不在存档中。</translation>
    </message>
    <message>
        <source>No unread entry below this one.</source>
        <translation>下面没有未读的日志了。</translation>
    </message>
</context>
<context>
    <name>Tovrel::Browser</name>
    <message>
        <source>Not a web address: %1</source>
        <translation>不是网页地址：%1</translation>
    </message>
</context>
<context>
    <name>Tovrel::Builder</name>
    <message>
        <source>A document was built out of order: %1</source>
        <translation>文档的构建顺序有误：%1</translation>
    </message>
    <message>
        <source>a second root element</source>
        <translation>出现了第二个根元素</translation>
    </message>
    <message>
        <source>more than %1 attributes</source>
        <translation>属性超过 %1 个</translation>
    </message>
    <message>
        <source>the prefix of %1 names no namespace</source>
        <translation>%1 的前缀没有对应的命名空间</translation>
    </message>
    <message>
        <source>the attribute %1 needs a prefix and a namespace, or neither</source>
        <translation>属性 %1 的前缀与命名空间须同时给出，或都不给</translation>
    </message>
    <message>
        <source>an end with no element open</source>
        <translation>没有未结束的元素却要结束元素</translation>
    </message>
    <message>
        <source>text outside the root element</source>
        <translation>文本位于根元素之外</translation>
    </message>
    <message>
        <source>A text is longer than %1 characters</source>
        <translation>有一段文本超过 %1 个字符</translation>
    </message>
    <message>
        <source>the root element is not ended</source>
        <translation>根元素尚未结束</translation>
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
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation>文件大于 %1 MiB</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>The document was loaded to be read, not to be saved</source>
        <translation>该文档是为读取而载入的，不能保存</translation>
    </message>
</context>
<context>
    <name>Tovrel::Engine</name>
    <message>
        <source>The web page views cannot be shown: %1</source>
        <translation>无法显示网页视图：%1</translation>
    </message>
</context>
<context>
    <name>Tovrel::EngineSandbox</name>
    <message>
        <source>The web page views cannot be shown while the program runs as the system administrator (root). Start Quenlar Tovrel as an ordinary user: from that user&apos;s own desktop, or with &quot;sudo -u USER tovrel&quot; in a terminal</source>
        <translation>程序以系统管理员（root）身份运行时无法显示网页视图。请以普通用户身份启动 Quenlar Tovrel：在该用户自己的桌面上启动，或在终端中运行“sudo -u 用户名 tovrel”</translation>
    </message>
</context>
<context>
    <name>Tovrel::EntryList</name>
    <message>
        <source>No unread entry below this one.</source>
        <translation>下面没有未读的日志了。</translation>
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
    <name>Tovrel::FeedEntries</name>
    <message>
        <source>The feed has more than %1 entries; the first %1 are listed</source>
        <translation>这个订阅的日志超过 %1 篇，只列出了前 %1 篇</translation>
    </message>
</context>
<context>
    <name>Tovrel::FeedLinkFinder</name>
    <message>
        <source>Searching the page for feeds was stopped.</source>
        <translation>在网页中查找订阅源的操作已停止。</translation>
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
        <source>the server refused the connection</source>
        <translation>服务器拒绝了连接</translation>
    </message>
    <message>
        <source>the server %1 was not found</source>
        <translation>找不到服务器 %1</translation>
    </message>
    <message>
        <source>the connection timed out</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>no secure connection could be made</source>
        <translation>无法建立安全连接</translation>
    </message>
    <message>
        <source>the network is not available</source>
        <translation>网络不可用</translation>
    </message>
    <message>
        <source>a redirect to %1 was refused: only http and https addresses are followed</source>
        <translation>拒绝了到 %1 的重定向：只跟随 http 和 https 地址</translation>
    </message>
    <message>
        <source>%1, after a redirect to %2</source>
        <translation>%1（重定向到 %2 之后）</translation>
    </message>
    <message>
        <source>the server answered %1: it did not understand the request</source>
        <translation>服务器返回 %1：它不理解这个请求</translation>
    </message>
    <message>
        <source>the server answered %1: access is denied</source>
        <translation>服务器返回 %1：没有访问权限</translation>
    </message>
    <message>
        <source>the server answered %1: there is no such page</source>
        <translation>服务器返回 %1：没有这个页面</translation>
    </message>
    <message>
        <source>the server answered %1: too many requests, try again later</source>
        <translation>服务器返回 %1：请求太多，请稍后再试</translation>
    </message>
    <message>
        <source>the server answered %1: the server failed</source>
        <translation>服务器返回 %1：服务器出错</translation>
    </message>
    <message>
        <source>the server answered %1: a server behind it did not answer</source>
        <translation>服务器返回 %1：它后面的服务器没有回复</translation>
    </message>
    <message>
        <source>the server answered %1: the server is not available now</source>
        <translation>服务器返回 %1：服务器现在无法使用</translation>
    </message>
    <message>
        <source>not a web address</source>
        <translation>不是网页地址</translation>
    </message>
    <message>
        <source>the reply was damaged: %1</source>
        <translation>回复已损坏：%1</translation>
    </message>
    <message>
        <source>the server closed the connection before the reply was complete</source>
        <translation>服务器在回复完成之前关闭了连接</translation>
    </message>
    <message>
        <source>its header is longer than %1 KiB</source>
        <translation>它的头部长于 %1 KiB</translation>
    </message>
    <message>
        <source>no connection to the server could be made</source>
        <translation>无法连接到服务器</translation>
    </message>
    <message>
        <source>its chunked framing is broken</source>
        <translation>它的分块格式已损坏</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>it is not an HTTP reply the program reads</source>
        <translation>它不是本程序能读取的 HTTP 回复</translation>
    </message>
    <message>
        <source>the compressed reply is damaged</source>
        <translation>压缩的回复已损坏</translation>
    </message>
    <message>
        <source>a redirect to %1 was refused: it is not a valid address</source>
        <translation>拒绝了到 %1 的重定向：它不是有效的地址</translation>
    </message>
    <message>
        <source>its Content-Encoding header names more than %1 codings</source>
        <translation>它的 Content-Encoding 头部列出了超过 %1 种内容编码</translation>
    </message>
    <message>
        <source>its content coding %1 is not one the program reads</source>
        <translation>本程序不能读取它的内容编码 %1</translation>
    </message>
    <message>
        <source>the proxy %1 refused the connection</source>
        <translation>代理服务器 %1 拒绝了连接</translation>
    </message>
    <message>
        <source>the connection to the proxy %1 timed out</source>
        <translation>连接代理服务器 %1 超时</translation>
    </message>
    <message>
        <source>no connection to the proxy %1 could be made</source>
        <translation>无法连接到代理服务器 %1</translation>
    </message>
    <message>
        <source>the proxy %1 was not found</source>
        <translation>找不到代理服务器 %1</translation>
    </message>
    <message>
        <source>the proxy %1 could not be used</source>
        <translation>无法使用代理服务器 %1</translation>
    </message>
    <message>
        <source>the proxy %1 is not a valid address</source>
        <translation>代理服务器 %1 不是有效的地址</translation>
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
    <message>
        <source>there is no such file or folder</source>
        <translation>没有这个文件或文件夹</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>没有权限</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>这是文件夹，不是文件</translation>
    </message>
    <message>
        <source>part of the path is not a folder</source>
        <translation>路径中有一部分不是文件夹</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>the disk quota is used up</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <source>the file would be too large</source>
        <translation>文件会太大</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>磁盘是只读的</translation>
    </message>
    <message>
        <source>the path holds a symbolic link that may not be followed</source>
        <translation>路径中有不能跟随的符号链接</translation>
    </message>
    <message>
        <source>it exists already</source>
        <translation>已经存在</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>名称太长</translation>
    </message>
    <message>
        <source>too many files are open</source>
        <translation>打开的文件太多</translation>
    </message>
    <message>
        <source>the disk could not be read or written</source>
        <translation>无法读写磁盘</translation>
    </message>
    <message>
        <source>it is not a file that can be read</source>
        <translation>不是可以读取的文件</translation>
    </message>
</context>
<context>
    <name>Tovrel::ListedFeed</name>
    <message>
        <source>%1 is an RSS feed without a channel: it has no entries to show.</source>
        <translation>%1 是一个没有频道（channel）的 RSS 订阅源，没有可显示的文章。</translation>
    </message>
    <message>
        <source>%1 is a web page, not a feed.</source>
        <translation>%1 是一个网页，不是订阅源。</translation>
    </message>
    <message>
        <source>%1 is a list of feeds (OPML), not a feed: import it into the watch list to follow the feeds it names.</source>
        <translation>%1 是一份订阅源列表（OPML），不是订阅源：请把它导入关注列表，以关注其中列出的订阅源。</translation>
    </message>
    <message>
        <source>%1 is not a feed: it holds a document named &lt;%2&gt;, which is neither RSS nor Atom.</source>
        <translation>%1 不是订阅源：其中的文档名为 &lt;%2&gt;，既不是 RSS 也不是 Atom。</translation>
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
    <message>
        <source>A document read from a feed or a file cannot be changed</source>
        <translation>从订阅源或文件读取的文档不能修改</translation>
    </message>
</context>
<context>
    <name>Tovrel::Notifications</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
</context>
<context>
    <name>Tovrel::Opml</name>
    <message>
        <source>Quenlar Tovrel watch list</source>
        <translation>Quenlar Tovrel 关注列表</translation>
    </message>
</context>
<context>
    <name>Tovrel::PageFile</name>
    <message>
        <source>cannot create the folder for the page file</source>
        <translation>无法创建页面文件所在的文件夹</translation>
    </message>
    <message>
        <source>no folder for the page file: HOME is not set, or is the root</source>
        <translation>页面文件没有可用的文件夹：没有设置 HOME，或者 HOME 是根目录</translation>
    </message>
    <message>
        <source>the folder for the page file is a symbolic link</source>
        <translation>页面文件所在的文件夹是符号链接</translation>
    </message>
    <message>
        <source>the folder for the page file is not a folder</source>
        <translation>页面文件所在的文件夹不是文件夹</translation>
    </message>
    <message>
        <source>the folder for the page file belongs to another user</source>
        <translation>页面文件所在的文件夹属于另一个用户</translation>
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
        <source>%1: out of memory</source>
        <translation>%1：内存不足</translation>
    </message>
    <message>
        <source>the document is empty</source>
        <translation>文档是空的</translation>
    </message>
    <message>
        <source>more follows the end of the document</source>
        <translation>文档结尾之后还有内容</translation>
    </message>
    <message>
        <source>the element &lt;%1&gt; opened on line %2 is closed by &lt;/%3&gt;</source>
        <translation>第 %2 行开始的元素 &lt;%1&gt; 被 &lt;/%3&gt; 结束</translation>
    </message>
    <message>
        <source>the element &lt;%1&gt; is never closed</source>
        <translation>元素 &lt;%1&gt; 没有结束</translation>
    </message>
    <message>
        <source>a &quot;&gt;&quot; is missing</source>
        <translation>缺少“&gt;”</translation>
    </message>
    <message>
        <source>a tag is not written as XML requires</source>
        <translation>有一个标签的写法不符合 XML 的要求</translation>
    </message>
    <message>
        <source>the entity &amp;%1; is not declared</source>
        <translation>实体 &amp;%1; 没有声明</translation>
    </message>
    <message>
        <source>an entity reference lacks its &quot;;&quot;</source>
        <translation>有实体引用缺少“;”</translation>
    </message>
    <message>
        <source>it holds a character a document cannot hold</source>
        <translation>其中有文档不能包含的字符</translation>
    </message>
    <message>
        <source>its bytes are not UTF-8, and it names no other encoding</source>
        <translation>其中的字节不是 UTF-8，文档也没有声明别的编码</translation>
    </message>
    <message>
        <source>its encoding %1 is not known</source>
        <translation>不认识它的编码 %1</translation>
    </message>
    <message>
        <source>its bytes are not valid in the encoding it names</source>
        <translation>其中的字节不符合文档声明的编码</translation>
    </message>
    <message>
        <source>the attribute %1 has no value</source>
        <translation>属性 %1 没有值</translation>
    </message>
    <message>
        <source>the attribute %1 is given twice</source>
        <translation>属性 %1 出现了两次</translation>
    </message>
    <message>
        <source>an attribute&apos;s value is not quoted</source>
        <translation>有属性的值没有加引号</translation>
    </message>
    <message>
        <source>an attribute&apos;s value holds a &quot;&lt;&quot;</source>
        <translation>有属性的值包含“&lt;”</translation>
    </message>
    <message>
        <source>a comment is never closed</source>
        <translation>有注释没有结束</translation>
    </message>
    <message>
        <source>a CDATA section is never closed</source>
        <translation>有 CDATA 段没有结束</translation>
    </message>
    <message>
        <source>the XML declaration is not at the start</source>
        <translation>XML 声明不在文档开头</translation>
    </message>
    <message>
        <source>the namespace prefix %1 is not declared</source>
        <translation>命名空间前缀 %1 没有声明</translation>
    </message>
    <message>
        <source>it is not well-formed XML (error %1)</source>
        <translation>不是格式正确的 XML（错误 %1）</translation>
    </message>
    <message>
        <source>%1: the document is too large: %2</source>
        <translation>%1：文档太大：%2</translation>
    </message>
    <message>
        <source>its entities refer to themselves or expand without measure</source>
        <translation>其中的实体引用了自身，或者展开后大得没有限度</translation>
    </message>
    <message>
        <source>one of its texts is longer than %1 characters</source>
        <translation>其中有一段文字长于 %1 个字符</translation>
    </message>
    <message>
        <source>%1: the document is larger than %2 MiB</source>
        <translation>%1：文档大于 %2 MiB</translation>
    </message>
    <message>
        <source>its tree would take more than %1 MiB of memory</source>
        <translation>它的文档树将占用超过 %1 MiB 的内存</translation>
    </message>
    <message>
        <source>one of its tags is longer than %1 KiB</source>
        <translation>其中有一个标签长于 %1 KiB</translation>
    </message>
    <message>
        <source>%1: reading the document was stopped</source>
        <translation>%1：文档的读取已被中止</translation>
    </message>
    <message>
        <source>it and the documents read beside it would take more than %1 MiB of memory</source>
        <translation>它与同时读取的其他文档将占用超过 %1 MiB 的内存</translation>
    </message>
    <message>
        <source>reading it takes longer than a document of its size may take</source>
        <translation>读取它所用的时间超出了同样大小的文档所允许的时间</translation>
    </message>
    <message>
        <source>one of its elements has more than %1 attributes</source>
        <translation>其中有一个元素的属性超过 %1 个</translation>
    </message>
    <message>
        <source>its DTD declares more than %1 attributes</source>
        <translation>其 DTD 声明的属性超过 %1 个</translation>
    </message>
</context>
<context>
    <name>Tovrel::Preferences</name>
    <message>
        <source>check interval</source>
        <translation>检查间隔</translation>
    </message>
    <message>
        <source>check at start-up</source>
        <translation>启动时检查</translation>
    </message>
    <message>
        <source>notify of new entries</source>
        <translation>新日志通知</translation>
    </message>
    <message>
        <source>proxy</source>
        <translation>代理</translation>
    </message>
    <message>
        <source>proxy host</source>
        <translation>代理主机</translation>
    </message>
    <message>
        <source>proxy port</source>
        <translation>代理端口</translation>
    </message>
    <message>
        <source>proxy user name</source>
        <translation>代理用户名</translation>
    </message>
    <message>
        <source>proxy password</source>
        <translation>代理密码</translation>
    </message>
    <message>
        <source>These settings in %1 could not be used and are back to their defaults:
%2</source>
        <translation>设置文件 %1 中以下设置的值无法使用，已恢复为默认值：
%2</translation>
    </message>
    <message>
        <source>the settings could not be written</source>
        <translation>无法写入设置</translation>
    </message>
    <message>
        <source>Check at start-up</source>
        <translation>启动时检查</translation>
    </message>
    <message>
        <source>Notify of new entries</source>
        <translation>新日志通知</translation>
    </message>
    <message>
        <source>Use the system proxy</source>
        <translation>使用系统代理</translation>
    </message>
    <message>
        <source>No proxy</source>
        <translation>不使用代理</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手动</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Not on a timer</source>
        <translation>不定时检查</translation>
    </message>
    <message>
        <source>Checks</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Check every (minutes):</source>
        <translation>检查间隔（分钟）：</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>代理</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>主机：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>用户名：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>The settings file %1 was damaged: the settings that could not be read from it are back to their defaults.</source>
        <translation>设置文件 %1 已损坏：其中无法读取的设置已恢复为默认值。</translation>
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
    <name>Tovrel::Store</name>
    <message>
        <source>The record of the entries you have read was damaged (%1: %2). It was moved to %3 and a new record begun: entries read before count as unread again</source>
        <translation>你读过哪些日志的记录已损坏（%1：%2）。它已被移到 %3，并开始了一份新的记录：以前读过的日志重新算作未读</translation>
    </message>
    <message>
        <source>another copy of the program kept it busy</source>
        <translation>程序的另一个副本一直占用着它</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>it may only be read</source>
        <translation>它只能读取，不能写入</translation>
    </message>
    <message>
        <source>its contents are damaged</source>
        <translation>它的内容已损坏</translation>
    </message>
    <message>
        <source>it cannot be opened</source>
        <translation>无法打开它</translation>
    </message>
    <message>
        <source>it is not a database</source>
        <translation>它不是数据库</translation>
    </message>
    <message>
        <source>it was made by a newer version of the program</source>
        <translation>它是由较新版本的程序建立的</translation>
    </message>
    <message>
        <source>the SQLite driver of Qt is not installed</source>
        <translation>没有安装 Qt 的 SQLite 驱动</translation>
    </message>
    <message>
        <source>its folder cannot be made</source>
        <translation>无法建立它的文件夹</translation>
    </message>
    <message>
        <source>there is no folder for it: HOME is not set, or is the root</source>
        <translation>没有可以存放它的文件夹：HOME 没有设置，或者是根目录</translation>
    </message>
    <message>
        <source>it is damaged and cannot be moved aside: %1</source>
        <translation>它已损坏，而且无法移开：%1</translation>
    </message>
    <message>
        <source>the write-ahead log of the damaged record, %1, cannot be moved aside</source>
        <translation>无法移开已损坏记录的预写式日志文件 %1</translation>
    </message>
    <message>
        <source>its folder %1 belongs to another user</source>
        <translation>它所在的文件夹 %1 属于另一个用户</translation>
    </message>
    <message>
        <source>others may write to its folder %1</source>
        <translation>其他人可以写入它所在的文件夹 %1</translation>
    </message>
    <message>
        <source>The entries you read will not be remembered until the program is started again: %1</source>
        <translation>在程序重新启动之前，无法记住你读过哪些日志：%1</translation>
    </message>
    <message>
        <source>The entries you read will not be remembered until the program is started again: %1: %2</source>
        <translation>在程序重新启动之前，无法记住你读过哪些日志：%1：%2</translation>
    </message>
    <message>
        <source>The record of the entries you have read cannot be written for now (%1: %2). What you read meanwhile is kept, and written once it can be</source>
        <translation>你读过哪些日志的记录暂时无法写入（%1：%2）。这期间读过的日志会先记在内存里，等能写入时再写入</translation>
    </message>
    <message>
        <source>the SQLite library has no full-text search (FTS5)</source>
        <translation>SQLite 库没有全文检索功能（FTS5）</translation>
    </message>
</context>
<context>
    <name>Tovrel::Subscribe</name>
    <message>
        <source>Enter the address of a feed or of a web page, beginning with http:// or https://.</source>
        <translation>请输入订阅源或网页的网址，以 http:// 或 https:// 开头。</translation>
    </message>
    <message>
        <source>%1 is a web page that names no feed.</source>
        <translation>%1 是一个网页，其中没有列出任何订阅源。</translation>
    </message>
    <message>
        <source>This page names several feeds. Subscribe to:</source>
        <translation>此网页列出了多个订阅源。要订阅：</translation>
    </message>
    <message>
        <source>%1 is not a feed.</source>
        <translation>%1 不是订阅源。</translation>
    </message>
</context>
<context>
    <name>Tovrel::WatchCommands</name>
    <message>
        <source>Import Watch List</source>
        <translation>导入关注列表</translation>
    </message>
    <message>
        <source>OPML files and watch lists (*.opml *.xml);;All files (*)</source>
        <translation>OPML 文件和关注列表 (*.opml *.xml);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Export Watch List</source>
        <translation>导出关注列表</translation>
    </message>
    <message>
        <source>OPML files (*.opml);;All files (*)</source>
        <translation>OPML 文件 (*.opml);;所有文件 (*)</translation>
    </message>
</context>
<context>
    <name>Tovrel::WatchLine</name>
    <message>
        <source>, trying again after %1</source>
        <translation>，%1 之后再试</translation>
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
    <name>Tovrel::WatchListEdits</name>
    <message>
        <source>Line %1 of the watch list is no watched user and has no remark</source>
        <translation>关注列表的第 %1 行不是关注的用户，没有备注</translation>
    </message>
</context>
<context>
    <name>Tovrel::WebBrowserOpener</name>
    <message>
        <source>No web browser could be started for %1: the program xdg-open, which starts it, is missing (it comes with the package xdg-utils)</source>
        <translation>无法启动网页浏览器打开 %1：缺少启动浏览器的程序 xdg-open（它由软件包 xdg-utils 提供）</translation>
    </message>
    <message>
        <source>No web browser could be started for %1: xdg-open stopped unexpectedly</source>
        <translation>无法启动网页浏览器打开 %1：xdg-open 意外中止</translation>
    </message>
    <message>
        <source>No web browser could be started for %1: no web browser is set up on this computer</source>
        <translation>无法启动网页浏览器打开 %1：这台电脑上没有设置网页浏览器</translation>
    </message>
    <message>
        <source>The web browser could not open %1</source>
        <translation>网页浏览器无法打开 %1</translation>
    </message>
    <message>
        <source>No web browser could be started for %1: xdg-open ended with status %2</source>
        <translation>无法启动网页浏览器打开 %1：xdg-open 以状态 %2 结束</translation>
    </message>
    <message>
        <source>No web browser could be started for %1: xdg-open could not be run (%2)</source>
        <translation>无法启动网页浏览器打开 %1：无法运行 xdg-open（%2）</translation>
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

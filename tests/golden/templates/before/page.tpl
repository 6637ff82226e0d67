<!DOCTYPE html>
<html>
<head>
<title>{{BBS}}</title>
</head>
<body>
<h1>{{BBS}}</h1>
<table>
<tr><td>{{NUMBER}}</td><td>{{NAME}}</td><td>{{NODE}}</td><td>{{LOCATION}}</td></tr>
</table>
<p>{{COUNT}} callers, {{MADE_DATE}} {{MADE_TIME}}</p>
</body>
</html>

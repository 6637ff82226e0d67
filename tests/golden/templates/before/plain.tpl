Last callers of {{BBS}}

{{NUMBER:>2}}. {{NAME:20}} {{LOCATION}}

{{COUNT}} callers on {{MADE_DATE}} at {{MADE_TIME}}

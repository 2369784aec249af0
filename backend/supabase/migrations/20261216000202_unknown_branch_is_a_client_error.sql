-- An unknown branch is the caller's mistake. The REST layer answers every
-- code of class P0 but P0001 with a server error, so the two uploads refuse
-- it as an invalid argument (22023, 400) instead of P0002; nothing else of
-- them changes.

create or replace function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb, p_starred jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[] := private.json_texts(p_starred);
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if not exists (select 1 from public.branches where id = p_branch) then
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  create temporary table if not exists pg_temp.upload_ranges (prefix text, from_serial bigint, to_serial bigint, stray integer) on commit drop;
  truncate pg_temp.upload_ranges;
  begin
    insert into pg_temp.upload_ranges
    select r->>'prefix', (r->>'from')::bigint, (r->>'to')::bigint,
           case when (r->'stray') = 'true'::jsonb or (r->'stray') = '1'::jsonb then 1 else 0 end
    from jsonb_array_elements(p_ranges) r;
  exception when others then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end;
  if exists (select 1 from pg_temp.upload_ranges
             where prefix is null or prefix !~ '^[0-9]{6}$' or from_serial is null or to_serial is null
                or from_serial < 0 or to_serial > 99999 or from_serial > to_serial) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;

  -- The file replaces the branch's earlier ranges of its own registers. A
  -- stray number of another register only adds to that register where no
  -- live range holds it yet: it must not wipe a register uploaded on its own.
  update public.account_ranges a set deleted = true, updated_at = stamp
   where a.branch_id = p_branch and a.overruns = ov and not a.deleted
     and a.prefix in (select prefix from pg_temp.upload_ranges where stray = 0);
  insert into public.account_ranges (id, overruns, prefix, from_serial, to_serial, stray, upload_id, created_at, updated_at, branch_id)
  select gen_random_uuid()::text, ov, u.prefix, u.from_serial, u.to_serial, u.stray, upload::text, stamp, stamp, p_branch
  from pg_temp.upload_ranges u
  where u.stray = 0
     or not exists (select 1 from public.account_ranges a
                    where a.branch_id = p_branch and a.overruns = ov and not a.deleted and a.prefix = u.prefix
                      and a.from_serial <= u.from_serial and a.to_serial >= u.to_serial);

  select coalesce(sum(to_serial - from_serial + 1), 0), count(*) filter (where stray = 0),
         coalesce(sum(to_serial - from_serial + 1) filter (where stray = 1), 0)
    into numbers, ranges, strays
  from pg_temp.upload_ranges;
  reserved := private.reserve_uploaded(p_branch, ov, starred);

  summary := jsonb_build_object('numbers', numbers, 'ranges', ranges, 'starred', cardinality(starred),
                                'reserved_new', reserved, 'strays', strays);
  insert into public.account_uploads (id, branch_id, kind, overruns, file_name, summary, created_by)
  values (upload, p_branch, 'register', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;

create or replace function public.upload_reserved(p_branch text, p_overruns integer, p_file text, p_accounts jsonb) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  listed text[];
  inside text[];
  outside text[];
  reserved integer;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if not exists (select 1 from public.branches where id = p_branch) then
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  listed := array(select distinct a from unnest(private.json_texts(p_accounts)) a where a ~ '^[0-9]{12}$');
  -- an account lies inside a register when a live range of the branch holds
  -- its serial (digits 7 to 11, after the six-digit prefix)
  inside := array(
    select a from unnest(listed) a
    where exists (select 1 from public.account_ranges r
                  where r.branch_id = p_branch and r.overruns = ov and not r.deleted
                    and r.prefix = left(a, 6) and substr(a, 7, 5)::bigint between r.from_serial and r.to_serial));
  outside := array(select a from unnest(listed) a where not (a = any (inside)) order by a);
  reserved := private.reserve_uploaded(p_branch, ov, inside);
  summary := jsonb_build_object('listed', cardinality(listed), 'reserved_new', reserved,
                                'inside', cardinality(inside), 'outside', cardinality(outside),
                                'outside_sample', to_jsonb(outside[1:20]));
  insert into public.account_uploads (branch_id, kind, overruns, file_name, summary, created_by)
  values (p_branch, 'report', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;
